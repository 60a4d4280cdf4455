#include "plugins/virus_librarian/gui/VirusEditor.h"

#include <utility>

#include "plugins/virus_librarian/KivoVirus.h"
#include "virus/PortList.h"
#include "virus/VirusPatch.h"
#include "virus/tools/DisplayText.h"
#include "virus/tools/ErrorAlert.h"

using virus::displayText;

namespace {

constexpr int kRowTop = 10;
constexpr int kRowPitch = 24;
constexpr int kRowHeight = 20;
constexpr int kNameX = 10;
constexpr int kNameWidth = 90;
constexpr int kButtonWidth = 50;
constexpr int kRecvX = 110;
constexpr int kSendX = 170;
constexpr int kExportX = 230;
constexpr int kImportX = 290;
constexpr int kSelectorX = 120;
constexpr int kSelectorWidth = 200;
constexpr int kInputRowY = 394;
constexpr int kOutputRowY = 418;
constexpr int kTitleY = 442;
constexpr float kTextHeight = 16.0f;

const char* const kFailed = "< failed >";
const char* const kReceiving = "< receiving ... >";
const char* const kSaveFailed = "Failed saving file.";
const char* const kImportFailed = "Failed importing file.";
const char* const kRawPattern = "*.viruspatch";
const char* const kMidiPattern = "*.mid";

// A label: its corners are those of the text's bounding parallelogram (top-left, top-right,
// bottom-left); plain font of height 16, DrawableText's default colour (opaque black).
void setUpLabel(juce::DrawableText& label, const char* text, float left, float right, float top)
{
    label.setText(text);
    label.setFont(juce::Font(kTextHeight), true);
    label.setBoundingBox(juce::Parallelogram<float>({left, top}, {right, top}, {left, top + 25.0f}));
}

}  // namespace

template <typename T, typename... Args>
T* VirusEditor::own(Args&&... args)
{
    auto child = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = child.get();
    children.push_back(std::move(child));
    return raw;
}

virus::FileDialogStyle VirusEditor::slotDialogStyle()
{
    virus::FileDialogStyle style;
    style.title = "Export patch";
    style.instructions = "Choose a file name for your patch.";
    style.background = juce::Colour(kDialogBackground);
    style.lightLook = true;
    style.warnAboutOverwriting = true;
    return style;
}

VirusEditor::VirusEditor(KivoVirus* plugin_, std::shared_ptr<virus::FileChooser> chooser)
    : plugin(plugin_),
      dialogs(chooser != nullptr ? std::move(chooser) : virus::makeFileDialogChooser(slotDialogStyle()))
{
    for (bool& flag : received)
        flag = true;
    setLookAndFeel(&look);
    setBounds(0, 0, kWidth, kHeight);

    for (int i = 0; i < kNumRows; ++i) {
        const int y = kRowTop + kRowPitch * i;
        auto* name = own<juce::TextEditor>(juce::String(), juce::juce_wchar(0));
        name->setReadOnly(true);
        name->setBounds(kNameX, y, kNameWidth, kRowHeight);
        addAndMakeVisible(name);
        controls[i] = name;

        struct RowButton {
            const char* componentName;
            const char* text;
            int x;
            int id;
        };
        const RowButton rowButtons[] = {
            {"yo", "Recv", kRecvX, kRecvId + i},
            {"yo2", "Send", kSendX, kSendId + i},
            {"yo2", "Export", kExportX, kExportId + i},
            {"yo2", "Import", kImportX, kImportId + i},
        };
        for (const RowButton& b : rowButtons) {
            // TextButton(name) would also set the text to the component name.
            auto* button = own<juce::TextButton>(b.componentName);
            button->setButtonText(b.text);
            button->setBounds(b.x, y, kButtonWidth, kRowHeight);
            addButton(button, b.id);
        }
    }

    // The port lists may throw (no sequencer client); the children made so far are released by
    // `children` and nothing has been registered yet.
    auto* inputLabel = own<juce::DrawableText>();
    setUpLabel(*inputLabel, "Virus MIDI input:", 10.0f, 115.0f, static_cast<float>(kInputRowY));
    addAndMakeVisible(inputLabel);
    // Item ids 1, 2, 3 ... in port order; a port whose name displays as nothing gets no item.
    auto* input = own<virus::PortComboBox>("yo3");
    input->setPortNames(listMidiInputPorts());
    input->setBounds(kSelectorX, kInputRowY, kSelectorWidth, kRowHeight);
    input->addListener(this);
    addAndMakeVisible(input);
    controls[kInputSelector] = input;

    auto* outputLabel = own<juce::DrawableText>();
    setUpLabel(*outputLabel, "Virus MIDI output:", 10.0f, 115.0f, static_cast<float>(kOutputRowY));
    addAndMakeVisible(outputLabel);
    auto* output = own<virus::PortComboBox>("yo3");
    output->setPortNames(listMidiOutputPorts());
    output->setBounds(kSelectorX, kOutputRowY, kSelectorWidth, kRowHeight);
    output->addListener(this);
    addAndMakeVisible(output);
    controls[kOutputSelector] = output;

    auto* title = own<juce::DrawableText>();
    setUpLabel(*title, "Kivo Sorvane d388", 10.0f, 150.0f, static_cast<float>(kTitleY));
    addAndMakeVisible(title);

    // Nothing is selected, filled in or enabled here: the first paint's refresh does that.
    plugin->registerEditor(this);
}

VirusEditor::~VirusEditor()
{
    // First: from here on no posted refresh reaches this window.
    plugin->unregisterEditor(this);
    // A dialog this window opened goes with it (its command is dropped when the loop returns).
    dialogs->cancelOpenDialog();
    children.clear();
    setLookAndFeel(nullptr);
}

void VirusEditor::addButton(juce::Button* button, int id)
{
    buttonIds[button] = id;
    buttonsById[id] = button;
    button->addListener(this);
    addAndMakeVisible(button);
}

juce::Button* VirusEditor::buttonFor(int id) const
{
    const auto found = buttonsById.find(id);
    return found != buttonsById.end() ? found->second : nullptr;
}

int VirusEditor::commandOf(juce::Button* button) const
{
    const auto found = buttonIds.find(button);
    return found != buttonIds.end() ? found->second : 0;
}

juce::TextEditor* VirusEditor::nameField(int row) const
{
    return static_cast<juce::TextEditor*>(controls[row]);
}

virus::PortComboBox* VirusEditor::selector(int index) const
{
    return static_cast<virus::PortComboBox*>(controls[index]);
}

// ---- Showing the plug-in's state -------------------------------------------------------------

void VirusEditor::refresh()
{
    for (int i = 0; i < kNumRows; ++i) {
        const juce::String text = received[i] ? displayText(plugin->getPatch(i).getName()) : juce::String(kFailed);
        juce::TextEditor* field = nameField(i);
        // Only a real change: setting a text repaints the field, and paint calls refresh.
        if (field->getText() != text)
            field->setText(text, true);
    }

    // Component::setEnabled does nothing (and repaints nothing) when the state is unchanged.
    const bool outputOpen = plugin->isOutputPortOpen();
    const bool inputOpen = plugin->isInputPortOpen();
    for (int i = 0; i < kNumRows; ++i) {
        buttonFor(kSendId + i)->setEnabled(outputOpen);
        buttonFor(kRecvId + i)->setEnabled(inputOpen && outputOpen);
    }

    // Changes the selection only when it differs; a change reaches comboBoxChanged later, on the
    // message thread, which reopens the ports by the name (the setters always reopen). The
    // selectors compare the ports' own bytes, so a name that is not UTF-8 is found too.
    selector(kInputSelector)->selectPortName(plugin->getInputPortName());
    selector(kOutputSelector)->selectPortName(plugin->getOutputPortName());
}

void VirusEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackground));
    refresh();
}

// ---- Handlers --------------------------------------------------------------------------------

void VirusEditor::buttonClicked(juce::Button* button)
{
    handleCommand(commandOf(button));
}

void VirusEditor::comboBoxChanged(juce::ComboBox* box)
{
    // The selected port's own bytes (empty when nothing is selected), never the displayed text
    // turned back into bytes: a name that is not UTF-8 would then name no port.
    if (box == controls[kInputSelector]) {
        plugin->setInputPortName(selector(kInputSelector)->selectedPortName());
        refresh();
    } else if (box == controls[kOutputSelector]) {
        plugin->setOutputPortName(selector(kOutputSelector)->selectedPortName());
        refresh();
    }
}

void VirusEditor::handleCommand(int id)
{
    if (id >= kRecvId && id < kRecvId + kNumRows)
        receiveSlot(id - kRecvId);
    else if (id >= kSendId && id < kSendId + kNumRows)
        sendSlot(id - kSendId);
    else if (id >= kExportId && id < kExportId + kNumRows)
        exportSlot(id - kExportId);
    else if (id >= kImportId && id < kImportId + kNumRows)
        importSlot(id - kImportId);
    else if (id == kBankExportId)
        exportBank();
}

void VirusEditor::receiveSlot(int row)
{
    nameField(row)->setText(kReceiving, true);
    // False (with the plug-in's alert) when the request could not be sent: the row then shows
    // "< failed >" until a later request of this row is sent.
    received[row] = plugin->download(row);
    // Puts the slot's present name back at once; the new one comes with the dump, if ever.
    refresh();
}

void VirusEditor::sendSlot(int row)
{
    plugin->upload(row);  // an empty slot sends nothing; a failure shows the plug-in's alert
}

void VirusEditor::exportSlot(int row)
{
    const juce::Component::SafePointer<VirusEditor> alive(this);
    bool isMidiFile = false;
    const std::string path = chooseSlotFile(kRawPattern, true, &isMidiFile);
    if (alive == nullptr || path.empty())
        return;  // cancelled, or the host closed the window while the dialog ran
    const VirusPatch patch = plugin->getPatch(row);
    const bool ok = isMidiFile ? patch.saveMidiFile(path) : patch.saveRaw(path);
    if (!ok)
        virus::postErrorAlert(kSaveFailed);
}

void VirusEditor::importSlot(int row)
{
    const juce::Component::SafePointer<VirusEditor> alive(this);
    bool isMidiFile = false;  // not used: a ".mid" file is read as raw bytes like any other
    const std::string path = chooseSlotFile(kRawPattern, false, &isMidiFile);
    if (alive == nullptr || path.empty())
        return;
    // A new record replaces the slot whole: a short file leaves no name and number -1.
    VirusPatch patch;
    if (!patch.loadRaw(path)) {
        virus::postErrorAlert(kImportFailed);
        return;
    }
    plugin->setPatch(row, patch);  // the synthesizer is not sent anything
    refresh();
}

void VirusEditor::exportBank()
{
    const juce::Component::SafePointer<VirusEditor> alive(this);
    bool isMidiFile = false;
    const std::string path = chooseSlotFile(kMidiPattern, true, &isMidiFile);
    if (alive == nullptr || path.empty())
        return;
    std::vector<VirusPatch> copies;
    for (int i = 0; i < kNumRows; ++i)
        copies.push_back(plugin->getPatch(i));
    saveMidiBank(path, copies.data(), kNumRows);  // a failure shows nothing
}

std::string VirusEditor::chooseSlotFile(const juce::String& pattern, bool saveMode, bool* isMidiFile)
{
    const juce::Component::SafePointer<VirusEditor> alive(this);
    // Held by this call: the dialogs must outlive a window deleted during the modal loop.
    const std::shared_ptr<virus::FileChooser> chooser = dialogs;
    juce::File chosen;
    virus::FileRequest request;
    request.pattern = pattern;
    request.saveMode = saveMode;
    if (!chooser->chooseFile(request, chosen) || alive == nullptr)
        return {};
    // Letter case counts: "x.MID" is written as a raw file.
    *isMidiFile = chosen.getFileExtension() == ".mid";
    return virus::utf8Bytes(chosen.getFullPathName());
}
