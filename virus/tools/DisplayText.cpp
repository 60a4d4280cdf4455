/*
 * Decides between two readings of outside bytes: a strict scan walks the text one sequence at a
 * time, and its verdict picks UTF-8 or one character per byte. The choice covers the whole text,
 * so one malformed sequence anywhere turns every byte into its own character.
 */
#include "virus/tools/DisplayText.h"

#include <vector>

namespace virus {

namespace {

// The length of the well-formed UTF-8 sequence at `i` (1..4), or 0 when the bytes there are
// not one (RFC 3629: shortest form, no surrogates, at most U+10FFFF).
size_t sequenceLength(const std::string& s, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    const size_t remaining = s.size() - i;
    const auto continuation = [&](size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
    if (b0 < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms and 80..BF are continuation bytes, so they match
    // no branch and end at the final 0.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return remaining >= 2 && continuation(i + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (remaining < 3 || !continuation(i + 1) || !continuation(i + 2))
            return 0;
        const unsigned char b1 = byte(i + 1);
        // For example, E0 9F BF would decode to U+07FF, which fits in two bytes.
        if (b0 == 0xE0 && b1 < 0xA0)
            return 0;  // overlong
        if (b0 == 0xED && b1 >= 0xA0)
            return 0;  // UTF-16 surrogate
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (remaining < 4 || !continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3))
            return 0;
        const unsigned char b1 = byte(i + 1);
        if (b0 == 0xF0 && b1 < 0x90)
            return 0;  // overlong
        if (b0 == 0xF4 && b1 >= 0x90)
            return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

bool isValidUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const size_t n = sequenceLength(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

}  // namespace

juce::String displayText(const std::string& bytes)
{
    // Without a NUL, find gives npos and substr keeps the whole string.
    const std::string text = bytes.substr(0, bytes.find('\0'));
    if (text.empty())
        return {};
    if (isValidUtf8(text))
        return juce::String(juce::CharPointer_UTF8(text.data()), juce::CharPointer_UTF8(text.data() + text.size()));
    std::vector<juce::juce_wchar> characters;
    characters.reserve(text.size() + 1);
    // The unsigned step keeps E9 as U+00E9; where char is signed, a direct cast would sign-extend
    // it.
    for (const char c : text)
        characters.push_back(static_cast<juce::juce_wchar>(static_cast<unsigned char>(c)));
    // The UTF-32 pointer carries no length, so JUCE reads up to this zero.
    characters.push_back(0);
    return juce::String(juce::CharPointer_UTF32(characters.data()));
}

std::string utf8Bytes(const juce::String& text)
{
    return text.toStdString();
}

}  // namespace virus
