// Texts that come from outside the program (ALSA port names, patch names out of a dump, file
// paths) turned into JUCE strings for display, and back.
//
// Why not juce::String::fromUTF8 or String(const char*): both assert on bytes they do not
// expect, and a patch name is ten raw bytes of a dump that nothing checks.
#pragma once

#include <string>

#include "framework/juce/JuceHeader.h"

namespace remote_editor_gui {

// Decodes UTF-8 without ever asserting: each well-formed sequence (shortest form, no UTF-16
// surrogate, at most U+10FFFF) gives its character, each byte that starts no well-formed
// sequence gives one U+FFFD REPLACEMENT CHARACTER. A NUL byte ends the text.
juce::String fromExternalText(const std::string& bytes);

// The UTF-8 bytes of a JUCE string (what the plug-in stores as a port name, or a path).
std::string toExternalText(const juce::String& text);

}  // namespace remote_editor_gui
