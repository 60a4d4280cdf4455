#include "plugins/virus_remote_editor/gui/KivoVirusTiEditor.h"

#include "plugins/virus_remote_editor/ErrorAlert.h"
#include "plugins/virus_remote_editor/KivoVirusTi.h"
#include "plugins/virus_remote_editor/gui/EditorText.h"
#include "virus/ComboSelect.h"
#include "virus/PortList.h"
#include "virus/VirusPatch.h"

using remote_editor_gui::fromExternalText;
using remote_editor_gui::toExternalText;

namespace {

constexpr int kPartCount = 16;
constexpr float kLabelFontHeight = 16.0f;

// Makes a child with `new`, adds it visible to `parent` (which owns it from then on) and answers
// it, so that nothing is ever unowned between the two steps.
template <class T, class... Args>
T* addOwnedChild(juce::Component& parent, Args&&... args)
{
    auto child = std::make_unique<T>(std::forward<Args>(args)...);
    parent.addAndMakeVisible(child.get());
    return child.release();
}

// Fills a port box: the names as the user reads them, ids from 1.
void fillPortBox(juce::ComboBox& box, const std::vector<std::string>& names)
{
    int id = 1;
    for (const auto& name : names)
        box.addItem(fromExternalText(name), id++);
}

}  // namespace

KivoVirusTiEditor::KivoVirusTiEditor(KivoVirusTi* plugin, remote_editor_gui::PatchFileChooser chooser)
    : plugin(plugin), chooser(std::move(chooser))
{
    setLookAndFeel(&look);
    try {
        buildControls();
        buildKnobPages();
        updateControls();
    } catch (...) {
        // ~Component deletes no child, and this destructor does not run for a constructor that
        // throws: release what was made before the exception goes on.
        deleteAllChildren();
        knobs.clear();
        mappers.clear();
        setLookAndFeel(nullptr);
        throw;
    }
    startTimer(kTimerIntervalMs);
}

KivoVirusTiEditor::~KivoVirusTiEditor()
{
    // A file dialog this editor opened goes with it; its action is dropped when the loop returns.
    remote_editor_gui::cancelPatchDialogOf(this);
    // The tabbed component deletes its pages, each page its knobs and labels.
    deleteAllChildren();
    knobs.clear();
    // Only now: every knob that pointed to a mapper is gone.
    mappers.clear();
    stopTimer();
    setLookAndFeel(nullptr);
}

void KivoVirusTiEditor::buildControls()
{
    setBounds(0, 0, kWidth, kHeight);

    patchNameEditor = addOwnedChild<juce::TextEditor>(*this, juce::String());
    patchNameEditor->setReadOnly(true);
    patchNameEditor->setBounds(10, 10, 90, 20);

    struct ButtonPlace {
        juce::TextButton** field;
        const char* text;
        int x;
    };
    const ButtonPlace buttons[] = {
        {&recvButton, "Recv", 110},
        {&sendButton, "Send", 170},
        {&exportButton, "Export", 230},
        {&importButton, "Import", 290},
    };
    for (const auto& place : buttons) {
        auto* button = addOwnedChild<juce::TextButton>(*this, place.text);  // also sets its text
        button->setBounds(place.x, 10, 50, 20);
        button->addListener(this);
        *place.field = button;
    }

    addLabel("Virus MIDI input:", {10, 34}, {115, 34}, {10, 59}, kLabelFontHeight, *this);
    inputPortBox = addOwnedChild<juce::ComboBox>(*this, juce::String());
    inputPortBox->setBounds(120, 34, 200, 20);
    // May throw (no sequencer client): the box is already owned by this component.
    inputPortNames = listMidiInputPorts();
    fillPortBox(*inputPortBox, inputPortNames);
    inputPortBox->addListener(this);

    addLabel("Virus MIDI output:", {10, 58}, {115, 58}, {10, 83}, kLabelFontHeight, *this);
    outputPortBox = addOwnedChild<juce::ComboBox>(*this, juce::String());
    outputPortBox->setBounds(120, 58, 200, 20);
    outputPortNames = listMidiOutputPorts();
    fillPortBox(*outputPortBox, outputPortNames);
    outputPortBox->addListener(this);

    addLabel("Virus Part:", {10, 82}, {115, 82}, {10, 107}, kLabelFontHeight, *this);
    partBox = addOwnedChild<juce::ComboBox>(*this, juce::String());
    partBox->setBounds(120, 82, 100, 20);
    for (int number = 1; number <= kPartCount; ++number)
        partBox->addItem(juce::String::formatted("Part %.2d", number), number);
    partBox->addListener(this);

    addLabel("KivoVirusTi d388", {270, 82}, {410, 82}, {270, 107}, kLabelFontHeight, *this);
}

void KivoVirusTiEditor::addLabel(const juce::String& text, juce::Point<float> topLeft, juce::Point<float> topRight,
                                 juce::Point<float> bottomLeft, float fontHeight, juce::Component& parent)
{
    auto* label = addOwnedChild<juce::DrawableText>(parent);
    // In this order: the box first, so that the font's size and scale are taken relative to it.
    label->setBoundingBox(juce::Parallelogram<float>(topLeft, topRight, bottomLeft));
    label->setFont(juce::Font(fontHeight), true);
    label->setText(text);
    label->setColour(juce::Colour(0xffffffff));
}

void KivoVirusTiEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackground));
}

void KivoVirusTiEditor::updateControls()
{
    sendButton->setEnabled(plugin->isOutputPortOpen());
    recvButton->setEnabled(plugin->isInputPortOpen() && plugin->isOutputPortOpen());

    std::string inputName;
    std::string outputName;
    int part = 0;
    {
        const juce::ScopedLock held(plugin->lock);
        inputName = plugin->inputPortName;
        outputName = plugin->outputPortName;
        part = plugin->part.load(std::memory_order_relaxed);
    }
    selectComboItemByText(*inputPortBox, inputName);
    selectComboItemByText(*outputPortBox, outputName);
    // An index outside 0..15 selects nothing (JUCE clears the selection for an unknown item).
    partBox->setSelectedItemIndex(part, juce::sendNotificationAsync);
}

void KivoVirusTiEditor::buttonClicked(juce::Button* button)
{
    if (button == recvButton) {
        plugin->requestPatch();
        updateControls();
    } else if (button == sendButton) {
        plugin->sendPatch();
    } else if (button == exportButton) {
        exportPatch();
    } else if (button == importButton) {
        importPatch();
    }
}

void KivoVirusTiEditor::comboBoxChanged(juce::ComboBox* box)
{
    const int index = box->getSelectedItemIndex();
    const auto nameAt = [index](const std::vector<std::string>& names) {
        return index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)] : std::string();
    };
    if (box == inputPortBox) {
        plugin->setInputPortName(nameAt(inputPortNames));
    } else if (box == outputPortBox) {
        plugin->setOutputPortName(nameAt(outputPortNames));
    } else if (box == partBox) {
        // Takes effect with the next message the plug-in sends; nothing is sent now.
        if (index >= 0 && index < kPartCount) {
            const juce::ScopedLock held(plugin->lock);
            plugin->part.store(index, std::memory_order_relaxed);
        }
    } else {
        return;
    }
    updateControls();
}

void KivoVirusTiEditor::timerCallback()
{
    VirusPatch patch;
    {
        const juce::ScopedLock held(plugin->lock);
        patch = plugin->currentPatch;
    }
    patchNameEditor->setText(fromExternalText(patch.getName()), true);

    for (size_t i = 0; i < knobs.size(); ++i) {
        if (!knobs[i]->isDragging())
            knobs[i]->setValue(plugin->getParameter(mappers[i]->getIndex()));
    }
}

std::string KivoVirusTiEditor::askForPatchFile()
{
    const remote_editor_gui::PatchDialogOwnerScope owner(this);
    return chooser();
}

void KivoVirusTiEditor::exportPatch()
{
    // The dialog's modal loop dispatches messages: the host may close this editor (or the whole
    // plug-in) meanwhile. Then the action is dropped.
    const juce::Component::SafePointer<KivoVirusTiEditor> self(this);
    const std::string path = askForPatchFile();
    if (self == nullptr || path.empty())
        return;

    VirusPatch patch;
    {
        const juce::ScopedLock held(plugin->lock);
        patch = plugin->currentPatch;
    }
    if (!patch.saveRaw(path))
        showErrorAlert("Failed saving file.");
}

void KivoVirusTiEditor::importPatch()
{
    const juce::Component::SafePointer<KivoVirusTiEditor> self(this);
    const std::string path = askForPatchFile();
    if (self == nullptr || path.empty())
        return;

    VirusPatch patch;
    if (!patch.loadRaw(path)) {
        showErrorAlert("Failed importing file.");
        return;
    }
    {
        const juce::ScopedLock held(plugin->lock);
        plugin->currentPatch = patch;
    }
    updateControls();
}
