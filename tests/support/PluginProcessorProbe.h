#pragma once

#include "engine/PluginProcessor.h"

// The processor's engine, which the product reaches only through the processor's accessors.
struct PluginProcessorProbe
{
    static DspEngine& engine (PluginProcessor& processor) { return processor.engine; }
};
