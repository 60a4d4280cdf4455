/*
 * Holds a picture as rows of RGB pixels in one array, compares and counts colours in it, and
 * writes it out through libpng. Reading outside the picture gives black and writing there does
 * nothing, so callers need not clip. A failed save is answered with false, never thrown or logged
 * by the code here.
 */
#include "tests/host/x11/Image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace host_test::x11 {

bool Rgb::near(const Rgb& o, int tolerance) const
{
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
}

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "rgb(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

// Negative sizes become 0. pixels is sized from the members w and h, which are declared before it
// and so already set.
Image::Image(int width, int height)
    : w(width > 0 ? width : 0), h(height > 0 ? height : 0), pixels(static_cast<size_t>(w) * h)
{
}

Rgb Image::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return {};
    return pixels[static_cast<size_t>(y) * w + x];
}

void Image::set(int x, int y, Rgb c)
{
    if (x >= 0 && y >= 0 && x < w && y < h)
        pixels[static_cast<size_t>(y) * w + x] = c;
}

int Image::count(Rgb c, Rect area, int tolerance) const
{
    int n = 0;
    // The bounds do the clipping: x -5 with width 10 covers columns 0 to 4.
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, h); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, w); ++x)
            if (at(x, y).near(c, tolerance))
                ++n;
    return n;
}

bool Image::savePng(const std::string& path) const
{
    if (empty())
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports a failure in the calls below by jumping back here. The null test comes first
    // because png_jmpbuf needs a valid png; a null png leaves info null too.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    static_assert(sizeof(Rgb) == 3, "rows are written straight from the pixel store");
    for (int y = 0; y < h; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(&pixels[static_cast<size_t>(y) * w]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may only reach the disk here, so a failed close counts as a failed save.
    return std::fclose(file) == 0;
}

std::string screenshotPath(const std::string& name)
{
    const std::filesystem::path dir(KIVO_SCREENSHOT_DIR);
    std::error_code ignored;
    // A failure here is left to surface in savePng, which then cannot open the file.
    std::filesystem::create_directories(dir, ignored);
    return (dir / (name + ".png")).string();
}

}  // namespace host_test::x11
