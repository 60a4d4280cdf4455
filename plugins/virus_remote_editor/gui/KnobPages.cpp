// The knob area of KivoVirusTiEditor: tabbed pages of up to 64 knobs in 16 rows of four, each
// knob with its parameter's name beside it.
#include "plugins/virus_remote_editor/KivoVirusTi.h"
#include "plugins/virus_remote_editor/gui/KivoVirusTiEditor.h"
#include "plugins/virus_remote_editor/gui/KnobPage.h"
#include "virus/tools/DisplayText.h"

using namespace remote_editor;

namespace {
constexpr float kNameFontHeight = 10.0f;
}

void KivoVirusTiEditor::buildKnobPages()
{
    auto* tabs = new juce::TabbedComponent(juce::TabbedButtonBar::TabsAtBottom);
    addAndMakeVisible(tabs);  // owned by the editor from here
    tabs->setTopLeftPosition(10, 120);
    tabs->setSize(410, 470);
    const juce::Colour tabColour(kTabColour);

    KnobPage* page = nullptr;
    int pageCount = 0;
    int knobsOnPage = 0;
    int x = kKnobFirstX;
    int y = kKnobFirstY;
    // The count is asked again before every step, as the plug-in answers it.
    for (int i = 0; i < plugin->getNumParameters(); ++i) {
        if (knobsOnPage > 0 && knobsOnPage % kKnobsPerRow == 0) {
            y += kKnobRowStep;
            x = kKnobFirstX;
        }
        if (page == nullptr) {
            ++pageCount;
            // The tabbed component deletes the page when it goes; the page its children.
            auto owned = std::make_unique<KnobPage>();
            tabs->addTab("Page " + juce::String(pageCount), tabColour, owned.get(), true);
            page = owned.release();
            knobsOnPage = 0;
            x = kKnobFirstX;
            y = kKnobFirstY;
        }

        auto mapper = std::make_unique<KnobParamMapper>(i, plugin);
        auto knob = std::make_unique<VANTORE::KnobComponent>(mapper.get());
        knob->setTopLeftPosition(x, y);
        page->addAndMakeVisible(knob.get());
        auto* knobOnPage = knob.release();

        const auto fx = static_cast<float>(x);
        const auto fy = static_cast<float>(y);
        addLabel(virus::displayText(plugin->getParameterName(i)), {fx + kLabelLeft, fy}, {fx + kLabelRight, fy},
                 {fx + kLabelLeft, fy + kLabelHeight}, kNameFontHeight, *page);

        ++knobsOnPage;
        knobs.push_back(knobOnPage);
        mappers.push_back(std::move(mapper));

        x += kKnobColumnStep;
        if (knobsOnPage == kKnobsPerPage)
            page = nullptr;
    }

    tabs->setTabBarDepth(kTabBarDepth);
    tabs->setIndent(kPageIndent);
}
