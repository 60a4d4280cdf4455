#include "plugins/virus_librarian/KivoVirus.h"

#include <cstring>
#include <exception>
#include <iostream>

#include "plugins/virus_librarian/LibrarianWindow.h"
#include "virus/Trace.h"
#include "virus/VirusMessages.h"
#include "virus/tools/ErrorAlert.h"

namespace {

constexpr char kUniqueId[4] = {0x40, 0x37, 0x2A, 0x30};  // '@', '7', '*', '0'

const char* const kInputOpenFailed =
    "KivoVirus: Could not open MIDI input device. Virus TI Synth must not be opened by the host! "
    "Patch receiving will be disabled.";
const char* const kOutputOpenFailed =
    "KivoVirus: Could not open MIDI output device. Virus TI Synth must not be opened by the host! "
    "All communication with the Virus will be disabled.";
const char* const kSequencerModeFailed = "KivoVirus: Error while setting the synth into sequencer mode.";
const char* const kDownloadFailed = "KivoVirus: Could not download patch.";
const char* const kUploadFailed = "KivoVirus: Could not upload patch.";

// Our own line, then the exception's text, each ending with a newline.
void appendError(std::string& text, const char* line, const std::exception& error)
{
    text += line;
    text += "\nError: ";
    text += error.what();
    text += "\n";
}

}  // namespace

KivoVirus::KivoVirus(EditorMaker makeEditor_)
    : midi(this), ports(lock, *this), editors(std::make_shared<librarian::LibrarianEditorSet>()),
      makeEditor(makeEditor_)
{
    reopenPlan.inputName = &inputPortName;
    reopenPlan.outputName = &outputPortName;
    reopenPlan.inputFailed = kInputOpenFailed;
    reopenPlan.outputFailed = kOutputOpenFailed;
    reopenPlan.sequencerModeFailed = kSequencerModeFailed;
    reopenPlan.traceListedPorts = true;
    reopenPlan.enterSequencerMode = [this] { midi.connect(this, this); };  // under `lock`, as every send
    // A failed input is told at once; the whole text of the reopening follows at the end.
    reopenPlan.inputStepFailed = [](const std::string& errors) { virus::postErrorAlert(errors); };
    reopenPlan.stepsFailed = [](const std::string& errors) { virus::postErrorAlert(errors); };
}

KivoVirus::~KivoVirus()
{
    // No posted refresh reaches the windows' plug-in after this (one running is waited for).
    editors->detach();
    // Input first, and without `lock`: closing joins the input thread, which may be waiting for
    // `lock` in patchReceived.
    ports.stopInput();
}

void KivoVirus::getEditorSize(int* width, int* height)
{
    *width = kEditorWidth;
    *height = kEditorHeight;
}

juce::Component* KivoVirus::createEditor()
{
    return makeEditor != nullptr ? makeEditor(*this) : nullptr;
}

void KivoVirus::getUniqueId(char id[4])
{
    std::memcpy(id, kUniqueId, sizeof(kUniqueId));
}

// ---- MIDI out --------------------------------------------------------------------------------

void KivoVirus::send(const void* data, int length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Only System Exclusive messages ever leave the librarian (every CSorvane message is one).
    if (length <= 0 || bytes[0] != virus::kSysexStart)
        return;
    const std::vector<unsigned char> message(bytes, bytes + length);
    // Under `lock`. Whether a port is open is not asked: without one the message reaches no one.
    ports.sendMessage(message);
}

bool KivoVirus::read(std::vector<uint8_t>&)
{
    return false;
}

bool KivoVirus::download(int slot)
{
    if (!validSlot(slot))
        return false;
    try {
        // Under `lock`, as every send: CSorvane::connect rewrites the link's sink pointer (with the
        // same value) on the threads that reopen the ports.
        const juce::ScopedLock guard(lock);
        midi.requestSingleDump(slot);
        return true;  // the dump arrives later, if at all, through patchReceived
    } catch (const std::exception& error) {
        std::string text;
        appendError(text, kDownloadFailed, error);
        virus::postErrorAlert(text);
        return false;
    }
}

bool KivoVirus::upload(int slot)
{
    if (!validSlot(slot))
        return false;
    try {
        const juce::ScopedLock guard(lock);
        const VirusPatch copy = slots[slot];
        return midi.sendPatch(slot, copy);
    } catch (const std::exception& error) {
        std::string text;
        appendError(text, kUploadFailed, error);
        virus::postErrorAlert(text);
        return false;
    }
}

// ---- Slots -----------------------------------------------------------------------------------

VirusPatch KivoVirus::getPatch(int slot)
{
    if (!validSlot(slot))
        return VirusPatch();
    const juce::ScopedLock guard(lock);
    return slots[slot];
}

void KivoVirus::setPatch(int slot, const VirusPatch& patch)
{
    if (!validSlot(slot))
        return;
    const juce::ScopedLock guard(lock);
    slots[slot].name = patch.name;
    slots[slot].number = patch.number;
    slots[slot].sysex = patch.sysex;
}

void KivoVirus::patchReceived(int part, const VirusPatch& patch)
{
    // Filed by the dump's own part byte, whoever asked for it; unsolicited dumps are kept too.
    if (!validSlot(part))
        return;
    {
        const juce::ScopedLock guard(lock);
        slots[part].name = patch.name;
        slots[part].number = patch.number;
        slots[part].sysex = patch.sysex;
        if (parsingInput) {
            ++dumpsFiledWhileParsing;  // refreshed by handleMidiInput once `lock` is released
            return;
        }
    }
    refreshAllEditors();
}

void KivoVirus::refreshAllEditors()
{
    std::cout << "RefreshAllEditors" << std::endl;
    editors->refreshLater();
}

void KivoVirus::registerEditor(librarian::LibrarianWindow* editor)
{
    editors->add(editor);
}

void KivoVirus::unregisterEditor(librarian::LibrarianWindow* editor)
{
    editors->remove(editor);
}

// ---- MIDI in ---------------------------------------------------------------------------------

void KivoVirus::handleMidiInput(const std::vector<unsigned char>& message)
{
    // The parser runs under `lock`: CSorvane::connect, on the threads that reopen the ports,
    // rewrites the sink pointer the parser reports through. Refreshing waits until it is released.
    int filed = 0;
    {
        const juce::ScopedLock guard(lock);
        parsingInput = true;
        dumpsFiledWhileParsing = 0;
        try {
            midi.parseMidi(message.data(), message.size());
        } catch (...) {
            parsingInput = false;
            throw;
        }
        parsingInput = false;
        filed = dumpsFiledWhileParsing;
    }
    for (int i = 0; i < filed; ++i)
        refreshAllEditors();
}

// ---- Ports -----------------------------------------------------------------------------------

bool KivoVirus::isInputPortOpen()
{
    return ports.isInputPortOpen();
}

bool KivoVirus::isOutputPortOpen()
{
    return ports.isOutputPortOpen();
}

std::string KivoVirus::getInputPortName()
{
    const juce::ScopedLock guard(lock);
    return inputPortName;
}

std::string KivoVirus::getOutputPortName()
{
    const juce::ScopedLock guard(lock);
    return outputPortName;
}

void KivoVirus::setPortName(std::string& field, const std::string& name)
{
    // The reopen lock across the store and the reopening: a concurrent restore or setter cannot
    // reopen by a half-changed pair of names in between.
    const juce::ScopedLock reopening(ports.reopenLock());
    {
        const juce::ScopedLock guard(lock);
        field = name;
    }
    reopenPorts();  // every time, also for the name already stored
}

void KivoVirus::setInputPortName(const std::string& name)
{
    setPortName(inputPortName, name);
}

void KivoVirus::setOutputPortName(const std::string& name)
{
    setPortName(outputPortName, name);
}

int KivoVirus::findPort(bool input)
{
    // An empty stored name matches only a port whose name is empty.
    return input ? ports.findInputPort(getInputPortName(), true) : ports.findOutputPort(getOutputPortName(), true);
}

void KivoVirus::reopenPorts()
{
    ports.reopen(reopenPlan);
}

// ---- State chunk -----------------------------------------------------------------------------

std::vector<uint8_t> KivoVirus::getChunk()
{
    const juce::ScopedLock guard(lock);
    return librarian::writeLibrarianChunk(slots, inputPortName, outputPortName);
}

void KivoVirus::setChunk(const std::vector<uint8_t>& chunk)
{
    traceLog("KivoVirus::LoadState\n");
    const librarian::LibrarianChunkContents contents = librarian::readLibrarianChunk(chunk);
    if (!contents.accepted)
        return;

    // The reopen lock for the whole restore: no setter or other restore reopens the ports between
    // our reopening and our sends.
    const juce::ScopedLock reopening(ports.reopenLock());
    {
        const juce::ScopedLock guard(lock);
        for (int k = 0; k < contents.slotCount; ++k) {
            const std::vector<uint8_t>& dump = contents.dumps[k];
            if (dump.empty()) {
                // An empty slot in the project is restored empty: keeping the old dump under the
                // name "<none>" would upload, and later save, a patch the project does not hold.
                slots[k] = VirusPatch();
                slots[k].setSysex(nullptr, 0);  // the name "<none>", as for any empty restored dump
            } else {
                slots[k].setSysex(dump.data(), static_cast<unsigned>(dump.size()));
            }
        }
        if (!contents.complete())
            return;  // cut inside the slots: applied as far as it reached, nothing reopened or sent
        if (contents.hasInputPortName)
            inputPortName = contents.inputPortName;
        if (contents.hasOutputPortName)
            outputPortName = contents.outputPortName;
    }

    reopenPorts();  // without `lock` (it closes the input port)

    const juce::ScopedLock guard(lock);
    // Sent whether or not an output port is open; after an open one reopenPorts already sent it,
    // so the synthesizer gets it twice. An error here or below ends the restore; the scoped locks
    // are released on the way out and the framework's dispatcher catches the exception.
    traceLog("Setting Virus to in sequencer mode\n");
    midi.connect(this, this);
    for (int i = 0; i < kNumSlots; ++i) {
        traceLog("Loading patch %d/16\n", i + 1);
        midi.sendPatch(i, slots[i]);
    }
}
