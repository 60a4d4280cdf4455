// Pixels read back from the X server (XGetImage), as 8-bit RGB, and their PNG form.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace host_test::x11 {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
    // Every channel within `tolerance` of o's (anti-aliased edges, rounding in the renderer).
    bool near(const Rgb& o, int tolerance) const;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);  // "rgb(12, 34, 56)"

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};
std::ostream& operator<<(std::ostream& out, const Rect& r);  // "(x, y, w x h)"

class Image {
public:
    Image() = default;
    Image(int width, int height);

    int width() const { return w; }
    int height() const { return h; }
    bool empty() const { return w <= 0 || h <= 0; }
    // The pixel at (x, y); black outside the image.
    Rgb at(int x, int y) const;
    void set(int x, int y, Rgb c);
    // How many pixels of `area` (clipped to the image) are `c`, within `tolerance`.
    int count(Rgb c, Rect area, int tolerance = 0) const;
    int count(Rgb c, int tolerance = 0) const { return count(c, {0, 0, w, h}, tolerance); }

    // Writes an 8-bit RGB PNG (libpng); answers false when the file cannot be written.
    bool savePng(const std::string& path) const;

private:
    int w = 0, h = 0;
    std::vector<Rgb> pixels;
};

// <build folder>/screenshots/<name>.png; the folder is created on demand.
std::string screenshotPath(const std::string& name);

}  // namespace host_test::x11
