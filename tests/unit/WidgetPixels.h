// Pixel helpers for the widget tests: the alpha blit's rule worked out independently,
// where the platform's text sets pixels, and exact comparison of pictures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/core/Platform.h"

namespace widgettest {

using namespace platform;

inline constexpr std::uint32_t Marker = 0xFFFFFFFF;

inline std::uint32_t Rgb(std::uint32_t colour, std::uint32_t alpha) { return (colour & 0x00FFFFFF) | alpha << 24; }

// The alpha blit's rule per channel, d + floor((s - d) * a / 256), with the target's alpha
// byte kept; worked out in floating point so as not to share the platform's shift.
inline std::uint32_t Blend(std::uint32_t d, std::uint32_t s) {
    const int a = static_cast<int>(s >> 24);
    std::uint32_t out = d & 0xFF000000;
    for (int shift : {0, 8, 16}) {
        const int dc = static_cast<int>(d >> shift & 0xFF);
        const int sc = static_cast<int>(s >> shift & 0xFF);
        out |= static_cast<std::uint32_t>(dc + static_cast<int>(std::floor((sc - dc) * a / 256.0))) << shift;
    }
    return out;
}

// Which pixels of a width x height image the platform's text sets for `text` at (x, y):
// the glyph shapes are the font's, the position is the rule under test.
inline std::vector<bool> TextMask(int width, int height, int x, int y, const char* text) {
    ImageBuffer* scratch = CreateImage(width, height);
    EXPECT_NE(scratch, nullptr);
    std::vector<bool> mask(static_cast<std::size_t>(width) * height, false);
    if (scratch == nullptr) return mask;
    FillBox(scratch, 0, 0, width - 1, height - 1, 0);
    DrawText(scratch, x, y, text, Marker);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            mask[row * width + column] = PixelRow(scratch, row)[column] == Marker;
    }
    DestroyImage(scratch);
    return mask;
}

// Whether the font draws anything at all, so that glyph pixels can be asserted to exist.
inline bool FontDraws() {
    const std::vector<bool> mask = TextMask(64, 8, 0, 0, "Tumblix");
    return std::count(mask.begin(), mask.end(), true) > 0;
}

inline std::vector<std::uint32_t> Pixels(const ImageBuffer* image) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < image->height; ++y)
        out.insert(out.end(), PixelRow(image, y), PixelRow(image, y) + image->width);
    return out;
}

// Equal pixel lists of a width-wide picture, or the first difference and how many differ.
inline ::testing::AssertionResult SamePixels(const std::vector<std::uint32_t>& actual,
                                      const std::vector<std::uint32_t>& expected, int width) {
    if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
    std::size_t differing = 0, first = 0;
    for (std::size_t i = actual.size(); i-- > 0;) {
        if (actual[i] != expected[i]) {
            ++differing;
            first = i;
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    char text[160];
    std::snprintf(text, sizeof text, "%zu pixels differ; first at (%zu, %zu): 0x%08X, expected 0x%08X",
                  differing, first % width, first / width, actual[first], expected[first]);
    return ::testing::AssertionFailure() << text;
}

}  // namespace widgettest
