/*
 * Runs the input and output clients under their separate locks. Reopening holds the reopen lock
 * from start to end, but takes the plug-in lock only briefly to copy the names and then again from
 * the output step on. Failures become text that accumulates across the steps, so a failed input
 * does not keep the output from being tried.
 */
#include "virus/tools/MidiPortPair.h"

#include "virus/Trace.h"

namespace virus {

namespace {

void appendError(std::string& text, const char* line, const std::exception& error)
{
    text += line;
    text += "\nError: ";
    text += error.what();
    text += "\n";
}

template <typename Port>
int findByName(Port& port, const std::string& name, bool traceListedPorts, const char* traceFormat)
{
    const int count = static_cast<int>(port.getPortCount());
    for (int i = 0; i < count; ++i) {
        const std::string listed = port.getPortName(static_cast<unsigned>(i));
        // Tracing ends at the match: if port 1 of 4 matches, only 0 and 1 are logged.
        if (traceListedPorts)
            traceLog(traceFormat, i, listed.c_str());
        if (listed == name)
            return i;
    }
    return -1;
}

}  // namespace

// If the output client cannot be made, the destructor does not run; midiIn's unique_ptr releases
// the input client.
MidiPortPair::MidiPortPair(juce::CriticalSection& pluginLock_, virus::MidiInputCallback callback, void* userData)
    : pluginLock(pluginLock_),
      midiIn(virus::midiBackend().createInput(virus::kInputClientName, virus::kInputQueueSizeLimit)),
      midiOut(virus::midiBackend().createOutput(virus::kOutputClientName))
{
    midiIn->setCallback(callback, userData);
}

MidiPortPair::~MidiPortPair()
{
    stopInput();
}

void MidiPortPair::stopInput()
{
    const juce::ScopedLock portGuard(portLock);
    // The owner's early call and the destructor's call may both arrive; the second ends here. The
    // flag is set before the closing calls, so a throw from them is not retried.
    if (inputStopped)
        return;
    inputStopped = true;
    try {
        midiIn->cancelCallback();
        midiIn->closePort();
    } catch (...) {
        // A destructor reports nothing; releasing the client closes whatever is left.
    }
}

bool MidiPortPair::isInputPortOpen() const
{
    // Waits while another thread is reopening, even through its output step.
    const juce::ScopedLock portGuard(portLock);
    return midiIn->isPortOpen();
}

bool MidiPortPair::isOutputPortOpen() const
{
    const juce::ScopedLock guard(pluginLock);
    return midiOut->isPortOpen();
}

int MidiPortPair::findInputPort(const std::string& name, bool traceListedPorts)
{
    // JUCE's CriticalSection is re-entrant, so reopen can call this with the lock already held.
    const juce::ScopedLock portGuard(portLock);
    return findByName(*midiIn, name, traceListedPorts, "[Qx-in][%02d] %s\n");
}

int MidiPortPair::findOutputPort(const std::string& name, bool traceListedPorts)
{
    const juce::ScopedLock guard(pluginLock);
    return findByName(*midiOut, name, traceListedPorts, "[Qx-out][%02d] %s\n");
}

std::string MidiPortPair::reopen(const ReopenPlan& plan)
{
    const juce::ScopedLock portGuard(portLock);
    std::string inputName;
    std::string outputName;
    {
        // This scope must end before closePort; local copies let the search run without the
        // plug-in lock.
        const juce::ScopedLock guard(pluginLock);
        inputName = *plan.inputName;
        outputName = *plan.outputName;
    }
    std::string errors;

    // Input, without the plug-in lock: closePort joins the input thread (see the header).
    try {
        midiIn->closePort();
        const int i = findInputPort(inputName, plan.traceListedPorts);
        if (i != -1) {
            if (plan.traceOpening)
                traceLog("Opening input port %d\n", i);
            midiIn->ignoreTypes(false, true, true);  // keep System Exclusive; drop timing and sensing
            midiIn->openPort(static_cast<unsigned>(i), virus::kInputPortName);
        }
    } catch (const std::exception& error) {
        appendError(errors, plan.inputFailed, error);
        // At this point the text holds only the input failure; stepsFailed later receives it again
        // with whatever followed.
        if (plan.inputStepFailed)
            plan.inputStepFailed(errors);
    }

    // The output is shared with every sender: no message goes out while it is reopened and the
    // synthesizer is put into sequencer mode.
    const juce::ScopedLock guard(pluginLock);
    try {
        midiOut->closePort();
        const int j = findOutputPort(outputName, plan.traceListedPorts);
        if (j != -1) {
            if (plan.traceOpening)
                traceLog("Opening output port %d\n", j);
            midiOut->openPort(static_cast<unsigned>(j), virus::kOutputPortName);
        }
    } catch (const std::exception& error) {
        appendError(errors, plan.outputFailed, error);
    }
    // Guarded apart from opening, so a failed send gets its own line and leaves the port open.
    try {
        if (midiOut->isPortOpen() && plan.enterSequencerMode)
            plan.enterSequencerMode();
    } catch (const std::exception& error) {
        appendError(errors, plan.sequencerModeFailed, error);
    }

    // The plug-in lock taken before the output step is still held here, and is released only on
    // return.
    if (!errors.empty() && plan.stepsFailed)
        plan.stepsFailed(errors);
    return errors;
}

void MidiPortPair::sendMessage(const std::vector<unsigned char>& message)
{
    // Re-entrant as well: enterSequencerMode may send through here while reopen holds this lock.
    const juce::ScopedLock guard(pluginLock);
    midiOut->sendMessage(&message);
}

}  // namespace virus
