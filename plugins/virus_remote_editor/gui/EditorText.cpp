/*
 * Converts outside bytes to a JUCE string by decoding UTF-8 by hand, and a JUCE string back to
 * UTF-8. fromExternalText calls decodeOne at each position, collects the characters as UTF-32 and
 * hands the finished array to JUCE.
 */
#include "plugins/virus_remote_editor/gui/EditorText.h"

#include <vector>

namespace remote_editor_gui {

namespace {

constexpr juce::juce_wchar kReplacementCharacter = 0xFFFD;

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Decodes the sequence at `i`; answers its length (1..4) with the character in `out`, or 0 when
// the bytes there are no well-formed sequence (RFC 3629).
size_t decodeOne(const std::string& s, size_t i, juce::juce_wchar& out)
{
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = at(i);
    const size_t remaining = s.size() - i;
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    size_t length = 0;
    juce::juce_wchar c = 0;
    juce::juce_wchar lowest = 0;
    // C0 and C1 are left out because they could only begin overlong forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        c = b0 & 0x1F;
        lowest = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        c = b0 & 0x0F;
        lowest = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        c = b0 & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (remaining < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if (!isContinuation(at(i + k)))
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        c = (c << 6) | (at(i + k) & 0x3F);
    }
    // The lowest bound rejects overlong forms: E0 80 AF yields 0x2F, below 0x800.
    if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    out = c;
    return length;
}

}  // namespace

juce::String fromExternalText(const std::string& bytes)
{
    const std::string text = bytes.substr(0, bytes.find('\0'));
    std::vector<juce::juce_wchar> characters;
    characters.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size();) {
        juce::juce_wchar c = 0;
        const size_t n = decodeOne(text, i, c);
        characters.push_back(n == 0 ? kReplacementCharacter : c);
        // After a failure only one byte is skipped, so E2 82 41 gives two replacements and then
        // 'A'.
        i += n == 0 ? 1 : n;
    }
    // CharPointer_UTF32 carries no length, so the string needs this terminator.
    characters.push_back(0);
    return juce::String(juce::CharPointer_UTF32(characters.data()));
}

std::string toExternalText(const juce::String& text)
{
    return text.toStdString();
}

}  // namespace remote_editor_gui
