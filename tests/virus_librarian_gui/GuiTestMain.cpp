// JUCE's GUI side on the test's own thread: that thread is JUCE's message thread, so the tests
// build, paint and drive the window directly and run the dispatch loop for the posted work
// (refreshes, alerts, combo-box notifications). No window goes on the desktop: no display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/IPlugin.h"
#include "framework/juce/JuceHeader.h"

// The plug-in's file registers its factory when loaded; this binary has no framework to take it.
bool VANTORE::registerPluginFactory(VANTORE::PluginFactory)
{
    return true;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // JUCE connects to an X server as soon as the first text editor is made (its desktop
    // singleton), to $DISPLAY or else ":0.0": a display some other process happens to run would
    // become part of these tests, and its going away mid-run ends the process (Xlib's IO error).
    // A display that cannot exist keeps JUCE headless.
    setenv("DISPLAY", ":65000", 1);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
