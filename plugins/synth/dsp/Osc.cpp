/*
 * Switches which waveform sounds; a new sample rate goes to all three, so one selected later has
 * it.
 */
#include "plugins/synth/dsp/Osc.h"

void Osc::selectWaveform(int type)
{
    switch (type) {
    case Sine: current = &sine; break;
    case Pulse: current = &pulse; break;
    case SawTooth: current = &saw; break;
    default: break;
    }
}

void Osc::setSampleRate(float rate)
{
    pulse.setSampleRate(rate);
    saw.setSampleRate(rate);
    sine.setSampleRate(rate);
}
