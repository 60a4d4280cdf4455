// Texts that come from outside the program (ALSA port names, patch names out of a dump, file
// paths) turned into JUCE strings for display, with one rule for both Virus tools, so the same
// bytes always look the same in either window.
//
// Why not juce::String::fromUTF8 or String(const char*): both assert on bytes they do not
// expect, and a patch name is ten raw bytes of a dump that nothing checks.
#pragma once

#include <string>

#include "framework/juce/JuceHeader.h"

namespace virus {

// [any thread] The rule: a NUL byte ends the text. What is left, when it is valid UTF-8
// (shortest forms, no UTF-16 surrogate, nothing above U+10FFFF), is decoded as UTF-8; any other
// byte string is taken as Latin-1, one character per byte (the 8-bit names of older drivers and
// devices, e.g. 43 61 66 E9 "Caf\xE9", read as "Café"). Nothing is lost or replaced, and the
// display never goes back to the bytes: whoever needs them keeps the original (PortComboBox).
juce::String displayText(const std::string& bytes);

// [any thread] The UTF-8 bytes of a JUCE string: a path the user chose in a dialog.
std::string utf8Bytes(const juce::String& text);

}  // namespace virus
