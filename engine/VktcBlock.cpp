#include "engine/VktcBlock.h"

#include <cstring>
#include <limits>

VktcBlock makeVktcBlock()
{
    VktcBlock record;
    std::memcpy (record.tag, "VKTC", 4);
    record.version = vktcVersion;
    record.length = vktcLength;
    for (auto& value : record.d)
        value = std::numeric_limits<double>::quiet_NaN();
    return record;
}

VktcBlock defaultCoefficientRecord() { return makeVktcBlock(); }
bool isUsableCoefficientRecord (const VktcBlock&) { return false; }
