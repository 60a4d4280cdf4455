#include "plugins/effects/dsp/CrusherParameters.h"

#include <locale>
#include <ostream>
#include <sstream>

namespace effects {

// Rows follow the CrusherParameterIndex order, because values are looked up by those indices.
const CrusherParameter crusherParameters[kCrusherParameterCount] = {
    {kCrusherClip, "Clip", 0.0f, 1.0f, formatClipLevel},
    {kCrusherQuant, "Quant", 0.0f, 1.0f, formatParameterValue},
    {kCrusherRate, "Rate", 0.235f, 0.5f, formatParameterValue},
    {kCrusherPostFilt, "PostFilt", 0.0f, 1.0f, formatParameterValue},
    {kCrusherNonLin, "Non-Lin", 0.0f, 1.0f, formatParameterValue},
};

const float crusherDefaultValues[kCrusherParameterCount] = {1.0f, 1.0f, 0.5f, 0.9f, 0.58f};

}  // namespace effects

std::string formatParameterValue(float value)
{
    std::ostringstream text;
    // A host may have set a global C++ locale with a decimal comma; the texts stay "0.5".
    text.imbue(std::locale::classic());
    text.precision(4);
    text << static_cast<double>(value) << std::endl;
    return text.str();
}

std::string formatClipLevel(float value)
{
    const float decibels = (1.0f - value) * -30.0f;
    return formatParameterValue(decibels);
}
