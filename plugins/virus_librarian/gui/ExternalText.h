// Texts that come from outside the program (patch names out of a synthesizer's dump, ALSA port
// names, file paths) turned into JUCE strings for display.
//
// Why not juce::String::fromUTF8: it asserts that its input is valid UTF-8, and a patch name is
// ten raw bytes of a dump that nothing checks (the synthesizer's own character set, or noise).
#pragma once

#include <string>

#include "framework/juce/JuceHeader.h"

namespace librarian_gui {

// Valid UTF-8 (no NUL, no overlong form, no surrogate, nothing above U+10FFFF) is decoded as
// UTF-8; any other byte string is taken as Latin-1, one character per byte, so every byte shows
// as something and the same bytes always give the same string. A NUL ends the text.
juce::String fromExternalText(const std::string& bytes);

// The UTF-8 bytes of a JUCE string (what the plug-in stores as a port name or path).
std::string toExternalText(const juce::String& text);

}  // namespace librarian_gui
