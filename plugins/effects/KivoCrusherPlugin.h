// KivoCrusher: a bit and sample-rate crusher with five parameters and no editor. The state is the
// framework's generic parameter chunk (five values, 20 bytes).
//
// Global by design in plugins/effects/ and dsp/: the plug-in classes KivoCrusherPlugin,
// KivoTriggerEffect and KivoGateEffect, TriggerLoop, GateState and CrusherParameter, and the
// crusher's formatParameterValue, formatClipLevel and poleForCutoff. Everything else lives in
// namespace effects.
#pragma once

#include <string>

#include "framework/IPlugin.h"
#include "plugins/effects/dsp/Crusher.h"

class KivoCrusherPlugin : public VANTORE::IPlugin {
public:
    // [host thread] Stores the rate for the next block; an unusable rate is ignored (see
    // Crusher::setSampleRate).
    void setSampleRate(float sampleRate) override;
    // [audio thread] Both outputs get the crushed sum of both inputs.
    void process(float** inputs, float** outputs, long sampleFrames) override;
    // [audio thread] The crusher follows neither tempo nor notes.
    void setTempo(float) override {}
    void noteOn(int, int, int) override {}
    void noteOff(int, int, int) override {}

    std::string getProductName() override { return "KivoCrusher"; }
    std::string getVendorName() override { return "Kivo"; }
    void getEditorSize(int* width, int* height) override
    {
        *width = 0;
        *height = 0;
    }
    void getUniqueId(char id[4]) override;

    // [host threads] Parameter access; any index outside 0..4 answers "" or 0 and is ignored on
    // write. Normalised values are clamped to 0..1 (a NaN leaves the value as it was), so the
    // coefficients never see a rate above 0.5 or an exponent out of range.
    int getNumParameters() override;
    std::string getParameterName(int index) override;
    float getParameter(int index) override;
    std::string getParameterText(int index) override;
    void setParameter(int index, float normalised) override;

private:
    effects::Crusher crusher;
};
