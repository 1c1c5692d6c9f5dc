#include "engine/HoldUnit.h"

#include <cmath>

int holdWindowSize (double sampleRate)
{
    const int k = (int) std::lround (std::log2 (juce::jmax (0.0427 * sampleRate, 64.0)));
    return 1 << k;
}

HoldUnit::HoldUnit()
{
    for (auto& entry : history)
        entry.store (0.0f);
}

float HoldUnit::historyAt (int i) const { return history[(size_t) (i % historySize)].load(); }
int HoldUnit::historyCount() const { return historyCountValue.load(); }

void prepareHold (HoldUnit&, double, int) {}
void releaseHold (HoldUnit&) {}
void resetHold (HoldUnit&) {}
void processHoldBlock (HoldUnit&, juce::AudioBuffer<double>&, int, const HoldTiming&) {}
void readHoldOutput (const HoldUnit&, juce::AudioBuffer<double>&, int) {}
void scheduleGrab (HoldUnit&, double, int64_t) {}
void startSlot (HoldUnit&, double, int64_t) {}
void analyseSlot (HoldUnit&, int) {}
void synthesiseHop (HoldUnit&, int, int64_t) {}
void detectOnset (HoldUnit&, double, double) {}
double fadeOutWeight (const HoldUnit&, int, int64_t) { return 1.0; }
double fadeInWeight (const HoldUnit&, int, int64_t) { return 0.0; }
