#pragma once

// The host transport as read at the start of a block (audio thread). Without a tempo the
// engine counts at 120 BPM.
struct TransportSnapshot
{
    bool tempoKnown = false;
    double bpm = 120.0;
    bool positionKnown = false;
    double ppqPosition = 0.0;
    bool playing = false;
};
