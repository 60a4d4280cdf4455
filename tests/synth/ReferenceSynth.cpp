/*
 * Renders a score on one synthesizer voice in double precision, keeping single precision where
 * rounding shifts pitch, stage lengths or the LFO rate. Once per 32 samples the control step turns
 * parameter values into voice, LFO and delay settings. In between, each sample runs the envelopes,
 * the two oscillators, the two parallel filters, the delay and a soft limiter in that order. The
 * note logic keeps the held notes in a list and starts or releases the single voice from it.
 * Unknown parameters and notes that would need a second voice are collected as error text while
 * the rendering goes on.
 */
#include "tests/synth/ReferenceSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace synth_test {
namespace refsynth {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kEngineRate = 44100.0;  // envelopes, filters and the LFO assume it
// Samples between control updates. The glide decay per update is scaled by this number, so the
// glide time in seconds doesn't depend on it.
constexpr int kControlBlock = 32;

// ---- parameters -----------------------------------------------------------------------------

enum Param {
    // These index Synth::value, which has no initialiser of its own. A new entry needs a row in
    // kParams, or its slot is read before it is set.
    Volume,
    MiscMono,
    Porta,
    Eg1Attack,
    Eg1Decay,
    Eg1Sustain,
    Eg1Release,
    Eg1ToFlt,
    Eg1ToVol,
    Eg1ToPitch,
    Eg2Attack,
    Eg2Decay,
    Eg2Sustain,
    Eg2Release,
    Eg2ToFlt,
    Eg2ToVol,
    Eg2ToPitch,
    Osc1Shape,
    Osc1Vol,
    Osc1PWidth,
    Osc1Detune,
    Osc1Pitch,
    Osc2Shape,
    Osc2Vol,
    Osc2PWidth,
    Osc2Detune,
    Osc2Pitch,
    Flt1Cut,
    Flt1Res,
    Flt2Cut,
    Flt2Res,
    FltBalance,
    DelaySend,
    DelayTime,
    DelayFeedback,
    DelayClock,
    Lfo1Shape,
    Lfo1Rate,
    Lfo1Clock,
    Lfo1ToFilter,
    Lfo1ToPitch,
    ParamCount
};

// Maps a normalised 0..1 setting linearly onto min..max. Eg1.ToPitch at 0.625, for example,
// becomes 0.625 * 48 - 24 = 6 semitones.
struct ParamRow {
    const char* name;
    Param param;
    float min, max;
    float defaultNormalised;
};

// The parameters that shape the sound: range and default of each.
const ParamRow kParams[] = {
    {"Volume", Volume, 0, 1, 0.5f},
    {"Misc.Mono", MiscMono, 0, 1, 0},
    {"Porta", Porta, 1, 10, 1},
    {"Eg1.Attack", Eg1Attack, 0.001f, 3, 0},
    {"Eg1.Decay", Eg1Decay, 0.001f, 1, 0.099f},
    {"Eg1.Sustain", Eg1Sustain, 0, 1, 0.74f},
    {"Eg1.Release", Eg1Release, 0.001f, 5, 0},
    {"Eg1.ToFlt", Eg1ToFlt, -100, 100, 0.5f},
    {"Eg1.ToVol", Eg1ToVol, -1, 1, 1},
    {"Eg1.ToPitch", Eg1ToPitch, -24, 24, 0.5f},
    {"Eg2.Attack", Eg2Attack, 0.001f, 5, 0},
    {"Eg2.Decay", Eg2Decay, 0.001f, 1, 0.099f},
    {"Eg2.Sustain", Eg2Sustain, 0, 1, 0.74f},
    {"Eg2.Release", Eg2Release, 0.001f, 5, 0},
    {"Eg2.ToFlt", Eg2ToFlt, -100, 100, 0.5f},
    {"Eg2.ToVol", Eg2ToVol, -1, 1, 0.5f},
    {"Eg2.ToPitch", Eg2ToPitch, -24, 24, 0.5f},
    {"Osc1.Shape", Osc1Shape, 0, 1, 0.94f},
    {"Osc1.Vol", Osc1Vol, 0, 1, 0.5f},
    {"Osc1.PWidth", Osc1PWidth, 0, 1, 0.5f},
    {"Osc1.Detune", Osc1Detune, -1, 1, 0.5f},
    {"Osc1.Pitch", Osc1Pitch, -24, 24, 0.5f},
    {"Osc2.Shape", Osc2Shape, 0, 1, 0.94f},
    {"Osc2.Vol", Osc2Vol, 0, 1, 0},
    {"Osc2.PWidth", Osc2PWidth, 0, 1, 0.5f},
    {"Osc2.Detune", Osc2Detune, -1, 1, 0.55f},
    {"Osc2.Pitch", Osc2Pitch, -24, 24, 0.5f},
    {"Flt1.Cut", Flt1Cut, 0, 1, 1},
    {"Flt1.Res", Flt1Res, 0, 1, 0},
    {"Flt2.Cut", Flt2Cut, 0, 1, 0},
    {"Flt2.Res", Flt2Res, 0, 1, 0},
    {"Flt.Balance", FltBalance, -1, 1, 0},
    {"Delay.Send", DelaySend, 0, 1, 0.45f},
    {"Delay.Time", DelayTime, 0, 100, 0},
    {"Delay.Feedback", DelayFeedback, 0, 100, 0.44f},
    {"Delay.Clock", DelayClock, 0, 1, 0.67f},
    {"Lfo1.Shape", Lfo1Shape, 0, 1, 0},
    {"Lfo1.Rate", Lfo1Rate, 0.1f, 10, 0},
    {"Lfo1.Clock", Lfo1Clock, 0, 1, 0},
    {"Lfo1.ToFilter", Lfo1ToFilter, 0, 100, 0},
    {"Lfo1.ToPitch", Lfo1ToPitch, -6, 6, 0.5f},
};

// The note values the clocks choose from: numerator, denominator of a whole note (0/0 is off).
const int kDivisions[17][2] = {{0, 0}, {1, 64}, {1, 32}, {1, 24}, {3, 64}, {1, 16}, {1, 12}, {3, 32}, {1, 8},
                               {1, 6}, {3, 16}, {1, 4},  {1, 3},  {3, 8},  {1, 2},  {2, 3},  {3, 4}};

const int* division(float clock)
{
    // The step is slightly more than 1/17, so a clock of 1.0 gives 16.8 and stays on the last
    // entry. 0.5 gives 8.4, which is 1/8, and 0.67 gives 11.3, which is 1/4.
    const float step = 1.01f / 17.0f;
    const int index = static_cast<int>(clock / step);
    return kDivisions[std::max(0, std::min(index, 16))];
}

// The "off" entry would divide 0 by 0 and yield NaN, so callers test the numerator first.
double divisionWholeNotes(const int* d)
{
    return static_cast<double>(static_cast<float>(d[0]) / static_cast<float>(d[1]));
}

// ---- envelope -------------------------------------------------------------------------------

class Envelope {
public:
    // Called at each control update, sounding or not. New times change the slope of a running
    // stage but leave its position alone.
    void setTimes(float attack, float decay, float sustain, float release)
    {
        setTime(attack, attackTime, attackStep);
        setTime(decay, decayTime, decayStep);
        setTime(release, releaseTime, releaseStep);
        sustainLevel = sustain;
    }
    void gateOn()
    {
        // Going through Idle makes the following next() begin a new attack from an output of 0,
        // even if the envelope was still sounding.
        stage = Idle;
        gate = true;
    }
    // Only the Sustain stage looks for a closed gate, so a note released early still runs its
    // attack and decay to the end before the release begins.
    void gateOff() { gate = false; }
    bool finished() const { return stage == Idle && !gate; }
    // The last output without advancing the envelope; the control update reads it between samples.
    double value() const { return output; }

    // Advances one sample. The stages produce a piecewise linear target, and the output follows it
    // through a one-pole smoother.
    double next()
    {
        double target = 0.0;
        switch (stage) {
        case Attack:
            position += attackStep;
            target = position;
            if (position >= 1.0f) {
                stage = Decay;
                position = 0.0f;
                target = 1.0;
            }
            break;
        case Decay:
            position += decayStep;
            if (position >= 1.0f) {
                stage = Sustain;
                position = 0.0f;
                target = sustainLevel;
            } else {
                // Falls in a line from 1 to the sustain level: with sustain 0.3, halfway through
                // the target is 0.3 + 0.5 * 0.7 = 0.65.
                target = sustainLevel + (1.0 - position) * (1.0 - sustainLevel);
            }
            break;
        case Sustain:
            target = sustainLevel;
            if (!gate) {
                stage = Release;
                position = 0.0f;
            }
            break;
        case Release:
            position += releaseStep;
            if (position >= 1.0f) {
                stage = Idle;
                position = 0.0f;
                target = 0.0;
            } else {
                // The release can start from the sustain level because Sustain is the one stage
                // that leads here.
                target = (1.0 - position) * sustainLevel;
            }
            break;
        case Idle:
            if (gate) {
                stage = Attack;
                position = 0.0f;
                // Returns before the smoother, so the first sample of a note is exactly 0 and no
                // tail of the previous note leaks into the attack.
                output = 0.0;
                return 0.0;
            }
            break;
        }
        // Covers a tenth of the remaining distance per sample. This rounds the corners between
        // stages and lets the output fade on towards 0 in Idle.
        output = (output - target) * 0.9 + target;
        return output;
    }

private:
    enum Stage { Attack, Decay, Sustain, Release, Idle };

    static void setTime(float value, float& time, float& step)
    {
        // The step is recomputed only when the time changes. The initial steps below must
        // therefore match the initial times, or a first value equal to the default would keep a
        // wrong step.
        if (value == time)
            return;
        time = value;
        step = (1.0f / 44100.0f) / value;
    }

    float attackTime = 0.01f, decayTime = 0.01f, releaseTime = 0.1f;
    float attackStep = (1.0f / 44100.0f) / 0.01f;
    float decayStep = (1.0f / 44100.0f) / 0.01f;
    float releaseStep = (1.0f / 44100.0f) / 0.1f;
    double sustainLevel = 0.3;
    double output = 0.0;
    bool gate = false;
    Stage stage = Idle;
    float position = 0.0f;  // accumulated in single precision: it sets the stage lengths
};

// ---- oscillators ----------------------------------------------------------------------------

// Band-limited saw or pulse: windowed-sinc impulses dropped into a ring at their sub-sample time
// (quantised to 1/16 sample, 16 samples late), integrated by a leaky integrator.
class ImpulseWave {
public:
    explicit ImpulseWave(bool pulseMode) : pulse(pulseMode)
    {
        // The table holds 32 samples at 16 points per sample with its peak at entry 256. The
        // sinc's zeros fall 16 entries apart, so an impulse on a whole sample touches one output
        // sample alone.
        for (int j = 0; j < 512; ++j) {
            const int k = j - 256;
            if (k == 0) {
                table[j] = 1.0;
                continue;
            }
            const double x = k * kPi / 16.0;
            const double window = 0.5 * std::cos(k * kPi / 1024.0) + 0.08 * std::cos(k * kPi / 512.0) + 0.42;
            table[j] = window * std::sin(x) / x;
        }
        setFrequency(550.0);
        output = -0.5;
    }

    // Stored only; the intervals pick it up at the next setFrequency(), so the width has to be set
    // before the frequency.
    void setPulseWidth(double w) { width = w; }

    void setFrequency(double f)
    {
        // An impulse adds about 1 per period, and 1/period is taken off per sample to cancel it,
        // which leaves the falling ramp of the saw.
        dcStep = f / rate;
        period = rate / f;
        sawScale = period / (period - 1.0);
        // The integrator keeps 80 % of its value over one period whatever the pitch, so old
        // offsets die away.
        leak = std::pow(0.8, 1.0 / period);
        if (pulse) {
            // At 441 Hz and a width of 0.25 the period is 100 samples: a positive impulse, 25
            // samples high, a negative impulse, then 75 samples low.
            interval[0] = split(width * period, +1);
            interval[1] = split(period - width * period, -1);
        } else {
            interval[0] = interval[1] = split(period, +1);
        }
    }

    // Makes the next process() call drop an impulse at once. The ring, the integrator and the
    // pulse's current edge carry over from the previous note.
    void reset()
    {
        samplesLeft = 0;
        fraction = 0;
    }

    double process()
    {
        // The impulse has to be added before the read, since one without a fraction begins in the
        // very cell about to be read.
        if (samplesLeft <= 0)
            addImpulse();
        const double v = ring[index];
        // The cell is cleared because the ring comes round to it again and impulses are added onto
        // what is there. An impulse reaches at most 32 cells ahead, well within the 64.
        ring[index] = 0.0;
        if (pulse)
            output = leak * output + v;
        else
            output = (v - dcStep) * sawScale + leak * output;
        samplesLeft -= 1;
        index = (index + 1) % 64;
        return output;
    }

private:
    // An interval between impulses: whole samples and a fraction in units of 2^-64 sample.
    struct Interval {
        int64_t whole = 0;
        uint64_t fraction = 0;
        int sign = +1;
    };

    static Interval split(double length, int sign)
    {
        const double whole = std::floor(length);
        // The fraction is scaled to the full 64-bit range, so 0.25 sample becomes 2^62 and later
        // additions wrap exactly at one whole sample.
        return {static_cast<int64_t>(whole), static_cast<uint64_t>((length - whole) * 18446744073709551616.0), sign};
    }

    void addImpulse()
    {
        // The top four bits select the grid step: 2^62 gives 4, a quarter sample.
        const int phase = static_cast<int>(fraction >> 60);  // 1/16-sample steps
        // The impulse's centre lands 16 + phase/16 samples after the sample being read.
        const int first = phase == 0 ? index : index + 1;
        // For phase 4 the reading starts at entry 12 one cell later, so the peak at 256 falls
        // 15.25 cells after that, which is 16.25 after the current one.
        const int offset = phase == 0 ? 0 : 16 - phase;
        for (int t = 0; t < 32; ++t)
            ring[(first + t) % 64] += sign * table[offset + 16 * t];
        const Interval& next = interval[which];
        // Added rather than assigned, so that any overshoot below zero is taken from the next
        // interval and the pitch holds.
        samplesLeft += next.whole;
        const uint64_t before = fraction;
        fraction += next.fraction;
        // A sum smaller than before has wrapped: 0.75 + 0.5 leaves 0.25 and owes one more whole
        // sample.
        if (fraction < before)
            samplesLeft += 1;
        // The interval just scheduled is the one that follows the impulse just placed; flipping
        // afterwards gives the next impulse its own sign. For the saw both entries are alike.
        which = 1 - which;
        sign = interval[which].sign;
    }

    const bool pulse;
    double table[512];
    double ring[64] = {};
    int index = 0;
    double rate = 44100.0;
    double width = 0.5;
    double period = 0, sawScale = 0, dcStep = 0, leak = 0;
    double output = 0;
    Interval interval[2];
    int which = 0;
    int sign = +1;
    int64_t samplesLeft = 0;
    uint64_t fraction = 0;
};

class Sine {
public:
    void setFrequency(double f) { frequency = f; }
    void reset() { phase = 0.0; }
    double process()
    {
        // The phase moves before the output is taken, so the first sample after a reset is already
        // one step into the cycle.
        phase += kTwoPi * frequency / 44100.0;
        while (phase >= kTwoPi)
            phase -= kTwoPi;
        return std::sin(phase);
    }

private:
    double frequency = 0.0;
    double phase = 0.0;
};

// Three waveforms, one of them selected; frequency and reset reach only the selected one.
class Oscillator {
public:
    void select(int k)
    {
        // An index out of range keeps the current waveform. A newly selected one still has its old
        // frequency until setFrequency() is called.
        if (k >= 0 && k <= 2)
            selected = k;
    }
    void setPulseWidth(float w) { pulse.setPulseWidth(w); }
    void setFrequency(float f)
    {
        if (selected == 0)
            sine.setFrequency(f);
        else
            (selected == 1 ? pulse : saw).setFrequency(f);
    }
    void reset()
    {
        if (selected == 0)
            sine.reset();
        else
            (selected == 1 ? pulse : saw).reset();
    }
    double process() { return selected == 0 ? sine.process() : selected == 1 ? pulse.process() : saw.process(); }

private:
    ImpulseWave pulse{true};
    ImpulseWave saw{false};
    Sine sine;
    int selected = 2;
};

// ---- filter ---------------------------------------------------------------------------------

// Biquad low-pass at 44,100 Hz whose cutoff (550..22,000 Hz) and Q (0.1..40) follow power laws
// of the 0..100 inputs and glide 20 % of the way to their targets per sample.
class LowPass {
public:
    LowPass() { set(50.0, 0.0); }

    void set(double cut, double res)
    {
        cut = std::max(0.0, std::min(cut, 100.0));
        res = std::max(0.0, std::min(res, 100.0));
        // Compared with the last accepted inputs, not the last ones seen, so a slow drift adds up
        // and gets through once it passes 0.01.
        if (std::fabs(cut - lastCut) <= 0.01 && std::fabs(res - lastRes) <= 0.01)
            return;
        // The exponent makes the ends exact: input 100 gives 10^log10(21450) + 550 = 22,000 Hz,
        // and input 0 gives 550 Hz. Q works the same way.
        targetHz = std::pow(cut * 0.1, std::log10(22000.0 - 550.0)) + 550.0;
        targetQ = std::pow(res * 0.1, std::log10(40.0 - 0.1)) + 0.1;
        moving = true;
        lastCut = cut;
        lastRes = res;
    }

    double process(double x)
    {
        // From 22,000 Hz towards 550 Hz, the first sample reaches 17,710 Hz.
        const double c = hz + (targetHz - hz) * 0.2;
        const double k = q + (targetQ - q) * 0.2;
        // The trigonometry is skipped once the glide has settled; the coefficients of the last
        // moving sample then stay in use.
        if (moving) {
            const double w = kTwoPi * c / kEngineRate;
            const double alpha = std::sin(w) / k;
            const double norm = 1.0 / (1.0 + alpha);
            b1 = (1.0 - std::cos(w)) * norm;
            b0 = b2 = b1 / 2.0;
            a1 = 2.0 * std::cos(w) * norm;
            a2 = (alpha - 1.0) * norm;
        }
        // The feedback coefficients already carry their sign, hence the additions. The history
        // keeps the unclamped output, and the limit at the end applies to the returned value
        // alone.
        const double y = b0 * x + b1 * x1 + b2 * x2 + a1 * y1 + a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        hz = c;
        q = k;
        if (std::fabs(c - targetHz) <= 0.01 && std::fabs(k - targetQ) <= 0.01)
            moving = false;
        return std::max(-1.0, std::min(y, 1.0));
    }

private:
    bool moving = false;
    double hz = 22000.0, q = 1.0, targetHz = 22000.0, targetQ = 1.0;
    double lastCut = 0.0, lastRes = 0.0;
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// ---- LFO and delay --------------------------------------------------------------------------

class Lfo {
public:
    int shape = 0;
    float rate = 0.1f;

    // Runs for each sample whether or not a voice sounds, and notes don't reset it, so the LFO
    // phase at a note depends on its frame.
    void step()
    {
        // The phase is a float: its rounding at every step is part of the LFO's real rate.
        phase = static_cast<float>(phase + rate * (kTwoPi / kEngineRate));
        while (phase >= kTwoPi)
            phase = static_cast<float>(phase - kTwoPi);
        switch (shape) {
        case 0: value = std::sin(phase); break;
        case 1: value = 2.0 * (phase < kPi ? phase / kPi : (kTwoPi - phase) / kPi) - 1.0; break;
        case 2: value = 2.0 * ((kTwoPi - phase) / kTwoPi) - 1.0; break;
        case 3: value = phase < kPi ? -1.0 : 1.0; break;
        default: break;
        }
    }
    double value = 0.0;

private:
    float phase = 0.0f;
};

class DelayLine {
public:
    DelayLine() : cells(kCapacity, 0.0) {}
    static constexpr int kCapacity = 441000;
    int length = kCapacity;
    double feedback = 60.0;

    double process(double x)
    {
        // Read before write: the cell holds what was stored one full length ago. The return value
        // contains the input as well as the echo.
        const double d = cells[static_cast<size_t>(position)];
        cells[static_cast<size_t>(position)] = d * feedback + x;
        // With a length of 0 the position stands still and the echo comes one sample later. After
        // the length shrinks, the modulo brings the position back into range.
        if (length > 0)
            position = (position + 1) % length;
        return std::max(-1.0, std::min(x + d, 1.0));
    }

private:
    std::vector<double> cells;
    int position = 0;
};

// ---- voice ----------------------------------------------------------------------------------

constexpr double kSemitone = 0.057762265046662105;  // ln 2 / 12

struct Voice {
    bool active = false;
    Envelope env[2];
    Oscillator osc[2];
    LowPass filter[2];
    // Amounts from the control update.
    float pitchOffset[2] = {0, 0};
    double level[2] = {0, 0}, toFilter[2] = {0, 0}, toVolume[2] = {0, 0};
    float toPitch[2] = {0, 0};
    double balance = 0, cut[2] = {0, 0}, res[2] = {0, 0};
    float portamento = 0;
    // Pitch state, in float: it ends in the oscillators' float frequency.
    float logFrequency = 0, glide = 0;

    // Starts or restarts the note. The oscillators get the plain note frequency; glide, offsets
    // and modulation join at the next control update, which for a note at frame 100 is frame 128.
    void start(float frequency, int fromOffset)
    {
        const float oldLog = logFrequency;
        logFrequency = static_cast<float>(std::log(static_cast<double>(frequency)));
        // While sounding, the glide is set so that the pitch continues from where it is, including
        // what remained of an earlier glide: from 57 settled to 64 it is -7 semitones. The offset
        // passed in counts only for a silent voice.
        if (active)
            glide = static_cast<float>((glide * kSemitone + oldLog - logFrequency) / kSemitone);
        else
            glide = static_cast<float>(fromOffset);
        for (Oscillator& o : osc) {
            o.setFrequency(frequency);
            o.reset();
        }
        env[0].gateOn();
        env[1].gateOn();
        active = true;
    }

    void release()
    {
        env[0].gateOff();
        env[1].gateOff();
    }

    void control(float lfoPitch)
    {
        if (!active)
            return;
        // The voice ends when both envelopes are through, even if one of them has no effect on the
        // volume. This is checked at control updates, so it may run on for part of a block.
        if (env[0].finished() && env[1].finished()) {
            active = false;
            return;
        }
        const float e1 = static_cast<float>(env[0].value());
        const float e2 = static_cast<float>(env[1].value());
        // Summed in float, term by term, in this order (there is no pitch bend in these scores).
        const float s1 = pitchOffset[0] + glide + lfoPitch + e1 * toPitch[0] + e2 * toPitch[1];
        // Glide comes before the offset here, unlike in the line above. Float sums depend on their
        // order, so making the two lines alike could change the last bit of the pitch.
        const float s2 = glide + pitchOffset[1] + lfoPitch + e1 * toPitch[0] + e2 * toPitch[1];
        osc[0].setFrequency(static_cast<float>(std::exp(s1 * kSemitone + logFrequency)));
        osc[1].setFrequency(static_cast<float>(std::exp(s2 * kSemitone + logFrequency)));
        // Decays after use, so the first update following a start has the whole glide.
        glide = static_cast<float>(std::exp(-static_cast<double>(portamento)) * glide);
    }

    double sample()
    {
        const double e1 = env[0].next();
        const double e2 = env[1].next();
        // One sweep moves both filters; their base cutoffs and resonances remain separate.
        const double sweep = e1 * toFilter[0] + e2 * toFilter[1];
        filter[0].set(cut[0] + sweep, res[0]);
        filter[1].set(cut[1] + sweep, res[1]);
        const double mix = osc[0].process() * level[0] + osc[1].process() * level[1];
        const double f1 = filter[0].process(mix);
        const double f2 = filter[1].process(mix);
        // Balance -1 passes filter 1 alone and +1 filter 2 alone; 0.5 gives a fade of 0.75. The
        // envelope volumes are summed and may be negative, which inverts the signal.
        const double fade = (1.0 + balance) / 2.0;
        return (f1 * (1.0 - fade) + f2 * fade) * (e1 * toVolume[0] + e2 * toVolume[1]);
    }
};

// ---- the synthesizer ------------------------------------------------------------------------

class Synth {
public:
    Synth()
    {
        for (const ParamRow& p : kParams) {
            const float k = p.defaultNormalised;
            // The ends are taken directly, so a default of 0 or 1 is exactly min or max without
            // rounding.
            value[p.param] = k == 0.0f ? p.min : k == 1.0f ? p.max : p.min + (p.max - p.min) * k;
        }
    }

    bool set(const char* name, float normalised)
    {
        for (const ParamRow& p : kParams) {
            if (std::strcmp(p.name, name) == 0) {
                value[p.param] = normalised * (p.max - p.min) + p.min;
                return true;
            }
        }
        return false;
    }

    // False when the note needs a second voice.
    bool noteOn(int note)
    {
        // Taken before the new note joins the list, so it is the previously held note. With none
        // held the offset is 0 and a silent voice starts without glide.
        const int from = held.empty() ? note : held.back();
        held.push_back(note);
        if (!mono()) {
            // A voice still in its release counts as active, so in polyphonic mode a note that
            // comes too early is refused.
            if (voice.active)
                return false;
            voiceNote = note;
        }
        voice.start(noteFrequency(note), from - note);
        return true;
    }

    void noteOff(int note)
    {
        // Must be read before the erase. Letting go of an older note in mono mode changes the list
        // but not the sound.
        const bool wasNewest = !held.empty() && held.back() == note;
        held.erase(std::remove(held.begin(), held.end(), note), held.end());
        if (mono()) {
            // Back to the previous held note, or silence when none is left.
            if (wasNewest && held.empty())
                voice.release();
            else if (wasNewest)
                voice.start(noteFrequency(held.back()), note - held.back());
        } else if (voiceNote == note) {
            voice.release();
            voiceNote = -1;
        }
    }

    // The control update comes before the LFO step, so it sees the LFO value of the previous
    // sample. The delay runs on with silent input, which keeps echoes going after the voice ends.
    double sample(bool controlFirst)
    {
        if (controlFirst)
            control();
        lfo.step();
        double x = voice.active ? voice.sample() : 0.0;
        x += delay.process(x * value[DelaySend]);
        x *= value[Volume];
        // Arctangent soft limit: the result stays within -1..1 however loud the sum is.
        return std::atan(x) * 2.0 / kPi;
    }

private:
    bool mono() const { return value[MiscMono] >= 0.5f; }

    static float noteFrequency(int note) { return static_cast<float>(440.0 * std::pow(2.0, (note - 69) / 12.0)); }

    // Copies the parameters into the voice, the LFO and the delay. voice.control() has to come
    // last: it sets the oscillator frequencies, which reach the selected waveform and use the
    // width set here.
    void control()
    {
        const float* v = value;
        const double lfoValue = lfo.value;
        voice.env[0].setTimes(v[Eg1Attack], v[Eg1Decay], v[Eg1Sustain], v[Eg1Release]);
        voice.env[1].setTimes(v[Eg2Attack], v[Eg2Decay], v[Eg2Sustain], v[Eg2Release]);
        voice.balance = v[FltBalance];
        // In the filter's 0..100 units. The sum can leave that range, and LowPass::set() clamps it
        // after the envelope sweep is added.
        voice.cut[0] = lfoValue * v[Lfo1ToFilter] + 100.0 * v[Flt1Cut];
        voice.res[0] = 100.0 * v[Flt1Res];
        voice.cut[1] = lfoValue * v[Lfo1ToFilter] + 100.0 * v[Flt2Cut];
        voice.res[1] = 100.0 * v[Flt2Res];
        const Param shape[2] = {Osc1Shape, Osc2Shape}, vol[2] = {Osc1Vol, Osc2Vol};
        const Param width[2] = {Osc1PWidth, Osc2PWidth}, pitch[2] = {Osc1Pitch, Osc2Pitch};
        const Param detune[2] = {Osc1Detune, Osc2Detune};
        const Param toFlt[2] = {Eg1ToFlt, Eg2ToFlt}, toVol[2] = {Eg1ToVol, Eg2ToVol};
        const Param toPitch[2] = {Eg1ToPitch, Eg2ToPitch};
        for (int i = 0; i < 2; ++i) {
            voice.toFilter[i] = v[toFlt[i]];
            voice.level[i] = v[vol[i]];
            voice.toVolume[i] = v[toVol[i]];
            voice.toPitch[i] = v[toPitch[i]];
            // Thirds of the range, roughly: 0 selects the sine, 0.5 gives 1.36 for the pulse, and
            // 0.94 gives 2.56 for the saw.
            voice.osc[i].select(static_cast<int>(v[shape[i]] * 30.0 / 11.0));
            // Pitch is cut down to whole semitones, and detune adds up to one semitone either way.
            voice.pitchOffset[i] = std::floor(v[pitch[i]]) + v[detune[i]];
            voice.osc[i].setPulseWidth(v[width[i]]);
        }
        // The glide's time constant is exp(-Porta) seconds: about 0.37 s at 1, while at 10 one
        // update all but removes it.
        voice.portamento = static_cast<float>(std::exp(static_cast<double>(v[Porta])) * kControlBlock / 44100.0);

        lfo.shape = static_cast<int>(v[Lfo1Shape] * 40.0 / 11.0);
        const int* lfoClock = division(v[Lfo1Clock]);
        // A whole note lasts 240 / tempo seconds, so at 145 a clock of 1/8 gives 145 / 30 = 4.83
        // Hz.
        const double rate = lfoClock[0] > 0 ? tempo / (240.0 * divisionWholeNotes(lfoClock)) : v[Lfo1Rate];
        lfo.rate = static_cast<float>(std::max(rate, 0.0));

        const int* delayClock = division(v[DelayClock]);
        // A quarter note at this tempo is 18,248 cells after truncation. The clamp below keeps the
        // length within the allocated line.
        const double cells = delayClock[0] > 0 ? 44100.0 * 240.0 / tempo * divisionWholeNotes(delayClock)
                                               : std::max(0.0f, std::min(v[DelayTime], 100.0f)) * 4410.0;
        delay.length = static_cast<int>(std::max(0.0, std::min(cells, 441000.0)));
        delay.feedback = v[DelayFeedback] / 100.0;

        voice.control(static_cast<float>(lfoValue) * v[Lfo1ToPitch]);
    }

    static constexpr double tempo = 145.0;
    float value[ParamCount];
    std::vector<int> held;
    int voiceNote = -1;  // the note that started the voice, in polyphonic mode
    Voice voice;
    Lfo lfo;
    DelayLine delay;
};

}  // namespace

Rendering render(const Patch& patch, const std::vector<NoteEvent>& score, int frames)
{
    Rendering result;
    auto synth = std::make_unique<Synth>();
    // A bad name is reported but doesn't stop the rendering, so the caller has to check the error
    // text.
    for (const auto& [name, normalised] : patch)
        if (!synth->set(name, normalised))
            result.error += std::string("no parameter ") + name + "; ";
    result.left.reserve(static_cast<size_t>(frames));
    size_t next = 0;
    for (int i = 0; i < frames; ++i) {
        // Events at a frame come before that frame's control update and sample.
        for (; next < score.size() && score[next].frame <= i; ++next) {
            if (!score[next].on)
                synth->noteOff(score[next].note);
            else if (!synth->noteOn(score[next].note))
                result.error += "note " + std::to_string(score[next].note) + " needs a second voice; ";
        }
        // Frame 0 is a control frame, so the parameters replace the initial LFO and delay settings
        // before the first sample. The event loop above expects the score in frame order, as it
        // stops at the first later event.
        result.left.push_back(synth->sample(i % kControlBlock == 0));
    }
    return result;
}

}  // namespace refsynth
}  // namespace synth_test
