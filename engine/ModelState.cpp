#include "engine/ModelState.h"

ModelState::ModelState() : record (makeVktcBlock()) {}

void initModelState (ModelState&) {}
void prepareModelState (ModelState& unit, double sampleRate, int numChannels) { unit.sampleRate = sampleRate; unit.numChannels = numChannels; }
void releaseModelState (ModelState&) {}
void configureConverterModel (ModelState&, int, int, int, int, bool) {}
void setDynamics (ModelState&, double, double, double) {}
void processConverter (ModelState&, juce::AudioBuffer<double>&, int) {}
void copyEnvelopeState (ModelState& to, const ModelState& from) { to.envelope = from.envelope; }
void resetConverter (ModelState&) {}
void updateTimeConstants (ModelState&) {}
void updateEnvelopeGain (ModelState&) {}
void trackEnvelope (ModelState&, double) {}
double quantiseLinear (ModelState&, int, double x) { return x; }
double quantiseM93 (ModelState&, int, double x) { return x; }
double quantiseZx (const ModelState&, double x) { return x; }
double ditherNoise (const ModelState&, int) { return 0.0; }
