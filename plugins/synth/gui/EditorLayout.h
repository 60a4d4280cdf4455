// The fixed layout of the synthesizer's editor window: its 112 children in creation order and
// its 11 sections (panel, tab, plates and bar), in pixels relative to the 515 x 480 window.
#pragma once

namespace felmar {
namespace layout {

constexpr int kWindowWidth = 515;
constexpr int kWindowHeight = 480;

struct Box {
    int x, y, width, height;
};

struct Point {
    int x, y;
};

// Label styles, group boxes and knobs.
enum class Kind { Caption, SectionTitle, GroupCaption, Title, GroupBox, Knob };

struct Child {
    Kind kind;
    const char* text;  // labels and group boxes; the title's placeholder (see kTitleText)
    int parameter;     // knobs: the bound parameter's host index; -1 otherwise
    Box bounds;
};

constexpr int kNumChildren = 112;
constexpr int kNumKnobs = 46;
extern const Child kChildren[kNumChildren];

// The title label is created with a placeholder and renamed once the window has its size.
extern const char* const kTitleText;

constexpr int kPlateSize = 38;
constexpr int kMaxPlates = 6;
constexpr int kBarPoints = 6;
constexpr float kCornerSize = 4.0f;

struct Section {
    const char* title;
    Box panel;
    Box tab;
    int plateY;
    int plateCount;
    int plateX[kMaxPlates];
    Point bar[kBarPoints];  // a closed polygon with notched ends, 12 pixels high
};

constexpr int kNumSections = 11;
// In painting order.
extern const Section kSections[kNumSections];

// The title's own black tab, under the title label.
constexpr Box kTitleTab{331, 12, 169, 26};

}  // namespace layout
}  // namespace felmar
