#pragma once

#include <cstddef>

// Deepest element nesting that the framework's XML parser would reach on these bytes (a binary
// XML block or plain XML text). Comments, CDATA, processing instructions, declarations and
// quoted attribute values open no level. Input the parser could not finish safely (a document type
// with an internal subset, whose entities expand into markup; text after a processing
// instruction, on which it never returns) counts as unbounded: the largest int. Any thread.
int xmlNestingDepth (const void* bytes, size_t numBytes);

// Deepest nesting a preset file or a plug-in state may have.
constexpr int maxXmlNestingDepth = 64;
