#include "plugins/virus_remote_editor/gui/KivoVirusTiEditor.h"

#include "plugins/virus_remote_editor/KivoVirusTi.h"
#include "virus/PortList.h"
#include "virus/VirusPatch.h"
#include "virus/tools/DisplayText.h"
#include "virus/tools/ErrorAlert.h"

using virus::displayText;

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

}  // namespace

virus::FileDialogStyle KivoVirusTiEditor::patchDialogStyle()
{
    virus::FileDialogStyle style;
    style.title = "Choose your patch";
    // No instructions, no overwrite warning (open mode) and JUCE's own dialog background, as
    // juce::FileChooser's non-native dialog has them.
    style.start = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    return style;
}

KivoVirusTiEditor::KivoVirusTiEditor(KivoVirusTi* plugin, std::shared_ptr<virus::FileChooser> chooser)
    : plugin(plugin),
      chooser(chooser != nullptr ? std::move(chooser) : virus::makeFileDialogChooser(patchDialogStyle()))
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
    chooser->cancelOpenDialog();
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
    inputPortBox = addOwnedChild<virus::PortComboBox>(*this);
    inputPortBox->setBounds(120, 34, 200, 20);
    // May throw (no sequencer client): the box is already owned by this component.
    inputPortBox->setPortNames(listMidiInputPorts());
    inputPortBox->addListener(this);

    addLabel("Virus MIDI output:", {10, 58}, {115, 58}, {10, 83}, kLabelFontHeight, *this);
    outputPortBox = addOwnedChild<virus::PortComboBox>(*this);
    outputPortBox->setBounds(120, 58, 200, 20);
    outputPortBox->setPortNames(listMidiOutputPorts());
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

    // Copied by the plug-in in one hold of its lock. The boxes compare the ports' own bytes, so a
    // name that is not UTF-8 is found too.
    const KivoVirusTi::PortSelection shown = plugin->getPortSelection();
    inputPortBox->selectPortName(shown.inputPortName);
    outputPortBox->selectPortName(shown.outputPortName);
    // An index outside 0..15 selects nothing (JUCE clears the selection for an unknown item).
    partBox->setSelectedItemIndex(shown.part, juce::sendNotificationAsync);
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
    if (box == inputPortBox) {
        plugin->setInputPortName(inputPortBox->selectedPortName());
    } else if (box == outputPortBox) {
        plugin->setOutputPortName(outputPortBox->selectedPortName());
    } else if (box == partBox) {
        // Takes effect with the next message the plug-in sends; nothing is sent now. No
        // selection (-1) leaves the part as it is.
        const int index = box->getSelectedItemIndex();
        if (index >= 0 && index < kPartCount)
            plugin->setPart(index);
    } else {
        return;
    }
    updateControls();
}

void KivoVirusTiEditor::timerCallback()
{
    patchNameEditor->setText(displayText(plugin->getCurrentPatch().getName()), true);

    for (size_t i = 0; i < knobs.size(); ++i) {
        if (!knobs[i]->isDragging())
            knobs[i]->setValue(plugin->getParameter(mappers[i]->getIndex()));
    }
}

std::string KivoVirusTiEditor::askForPatchFile()
{
    // Held by this call: the chooser must outlive an editor deleted during the modal loop.
    const std::shared_ptr<virus::FileChooser> held = chooser;
    juce::File chosen;
    virus::FileRequest request;
    request.pattern = kPatchFilePattern;
    if (!held->chooseFile(request, chosen))
        return {};
    return virus::utf8Bytes(chosen.getFullPathName());
}

void KivoVirusTiEditor::exportPatch()
{
    // The dialog's modal loop dispatches messages: the host may close this editor (or the whole
    // plug-in) meanwhile. Then the action is dropped.
    const juce::Component::SafePointer<KivoVirusTiEditor> self(this);
    const std::string path = askForPatchFile();
    if (self == nullptr || path.empty())
        return;

    if (!plugin->getCurrentPatch().saveRaw(path))
        virus::postErrorAlert("Failed saving file.");
}

void KivoVirusTiEditor::importPatch()
{
    const juce::Component::SafePointer<KivoVirusTiEditor> self(this);
    const std::string path = askForPatchFile();
    if (self == nullptr || path.empty())
        return;

    VirusPatch patch;
    if (!patch.loadRaw(path)) {
        virus::postErrorAlert("Failed importing file.");
        return;
    }
    plugin->setCurrentPatch(patch);
    updateControls();
}
