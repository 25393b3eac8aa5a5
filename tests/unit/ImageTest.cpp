// Image creation: the header, the pitch rule, the mask fill of every word including the
// row slack, and no image for bad sizes or without a screen.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"

namespace {

using namespace platform;

TEST(Image, NewImagesHaveTheHeaderAndAreFilledWithTheMaskColour) {
    HeadlessBackend backend;
    OpenScreen(240, 290);
    struct Case {
        int width, height, pitch;
    };
    // Pitch: width * 4 rounded up to a multiple of 16.
    const Case cases[] = {{90, 90, 368}, {64, 64, 256}, {230, 257, 928}, {199, 199, 800},
                          {1, 1, 16},    {3, 5, 16},    {5, 1, 32},      {76, 3, 304}};
    for (const Case& c : cases) {
        ImageBuffer* image = CreateImage(c.width, c.height);
        ASSERT_NE(image, nullptr) << c.width << " x " << c.height;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image) % 16, 0u);
        EXPECT_EQ(image->headerType, 7);
        EXPECT_EQ(image->bytesPerPixel, 4);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->pitch, c.pitch) << c.width << " x " << c.height;
        const auto* header = reinterpret_cast<const std::uint8_t*>(image);
        for (int i = 24; i < 32; ++i) EXPECT_EQ(header[i], 0) << "header byte " << i;
        const auto* words = reinterpret_cast<const std::uint32_t*>(header + 32);
        const int count = c.height * c.pitch / 4;  // the slack at each row's end included
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(words[i], 0xFFFF00FFu) << c.width << " x " << c.height << " word " << i;
        DestroyImage(image);
    }
}

TEST(Image, NoImageForSizesBelowOneOrTooLarge) {
    HeadlessBackend backend;
    OpenScreen(240, 290);
    const int sizes[][2] = {{0, 5},
                            {5, 0},
                            {-1, 5},
                            {5, -1},
                            {INT_MIN, 1},
                            {1, INT_MIN},
                            {INT_MAX, 1},
                            {1, INT_MAX},
                            {INT_MAX, INT_MAX},
                            {1 << 16, 1 << 16}};
    for (const auto& size : sizes)
        EXPECT_EQ(CreateImage(size[0], size[1]), nullptr) << size[0] << " x " << size[1];
    DestroyImage(nullptr);  // ignored
}

TEST(Image, NoImageWithoutAnOpenScreen) {
    EXPECT_EQ(CreateImage(10, 10), nullptr);  // no backend at all
    HeadlessBackend backend;
    EXPECT_EQ(CreateImage(10, 10), nullptr);  // a backend, but no screen opened
    OpenScreen(0, 10);
    EXPECT_EQ(CreateImage(10, 10), nullptr);  // that opened nothing
    OpenScreen(10, 10);
    ImageBuffer* image = CreateImage(10, 10);
    EXPECT_NE(image, nullptr);
    DestroyImage(image);
}

}  // namespace
