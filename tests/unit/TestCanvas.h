// A drawing target for tests: either an image the test owns or the work page of the open
// screen, with direct access to its pixels so a test can set them up and check them
// without going through the operations under test.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/core/Platform.h"

namespace tests {

class TestCanvas {
public:
    // A new image of width x height (a screen must be open).
    static TestCanvas Image(int width, int height) {
        return TestCanvas(platform::CreateImage(width, height), width, height, "image");
    }
    // The whole work page of the open screen.
    static TestCanvas Screen() {
        const platform::ScreenInfo info = platform::GetScreenInfo();
        return TestCanvas(nullptr, info.width, info.height, "screen");
    }

    TestCanvas(TestCanvas&& other) noexcept
        : image_(std::exchange(other.image_, nullptr)),
          width_(other.width_),
          height_(other.height_),
          name_(std::move(other.name_)) {}
    TestCanvas(const TestCanvas&) = delete;
    TestCanvas& operator=(const TestCanvas&) = delete;
    TestCanvas& operator=(TestCanvas&&) = delete;
    ~TestCanvas() { platform::DestroyImage(image_); }

    // What the drawing operations take: the image, or nullptr for the work page.
    platform::ImageBuffer* Target() const { return image_; }
    platform::ImageBuffer* Image() const { return image_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::string& Name() const { return name_; }

    std::uint32_t& At(int x, int y) const {
        if (image_ != nullptr) return platform::PixelRow(image_, y)[x];
        return platform::ScreenPointer()[static_cast<std::size_t>(y) * width_ + x];
    }

    void Fill(std::uint32_t colour) const {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) At(x, y) = colour;
    }

private:
    TestCanvas(platform::ImageBuffer* image, int width, int height, std::string name)
        : image_(image), width_(width), height_(height), name_(std::move(name)) {}

    platform::ImageBuffer* image_;
    int width_;
    int height_;
    std::string name_;
};

}  // namespace tests
