// Outside texts (patch names, port names) as JUCE strings, without JUCE's UTF-8 assertion.
#include <gtest/gtest.h>

#include "plugins/virus_librarian/gui/ExternalText.h"

namespace {

// Sequences that UTF-8 forbids (cut, overlong, surrogate, above U+10FFFF) must come out one
// character per byte instead of being dropped or replaced.
TEST(ExternalText, Utf8IsDecodedAndAnythingElseIsLatin1)
{
    struct Case {
        const char* label;
        std::string bytes;
        const char* utf8;  // the expected string, as UTF-8
    };
    // A Latin-1 byte from 0x80 up becomes two UTF-8 bytes: 0xE9 gives C3 A9, and the cut E2 82
    // gives C3 A2 C2 82. The last case passes a length of 5, since a plain literal would already
    // stop at its NUL.
    const Case cases[] = {
        {"ascii", "Lead 1", "Lead 1"},
        {"empty", "", ""},
        {"valid two-byte", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"valid four-byte", "\xF0\x9F\x8E\xB9", "\xF0\x9F\x8E\xB9"},
        {"latin-1 byte", "Caf\xE9", "Caf\xC3\xA9"},
        {"lone continuation", "a\x80", "a\xC2\x80"},
        {"cut sequence", "a\xE2\x82", "a\xC3\xA2\xC2\x82"},
        {"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"NUL ends the text", std::string("ab\0cd", 5), "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const juce::String text = librarian_gui::fromExternalText(c.bytes);
        EXPECT_EQ(text.toStdString(), c.utf8);
    }
}

TEST(ExternalText, ValidUtf8RoundTrips)
{
    // The dash is a valid three-byte sequence, a length the table above has no valid case for.
    const std::string name = "Virus TI \xE2\x80\x93 Synth";
    EXPECT_EQ(librarian_gui::toExternalText(librarian_gui::fromExternalText(name)), name);
}

}  // namespace
