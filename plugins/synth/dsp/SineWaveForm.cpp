#include "plugins/synth/dsp/SineWaveForm.h"
