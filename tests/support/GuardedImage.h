// A destination image for blitter tests in memory of its own: guard words before the header
// and after the last row, and slack past each row's pixels, all holding a sentinel, so that a
// test sees any write outside the image's pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/core/ImageBuffer.h"

namespace tests {

class GuardedImage {
public:
    static constexpr int GuardWords = 16;

    // `pitchWords` (at least `width`) sets the row pitch, slack included.
    GuardedImage(int width, int height, int pitchWords, std::uint32_t sentinel)
        : width_(width),
          height_(height),
          pitchWords_(pitchWords),
          sentinel_(sentinel),
          words_(FirstPixel() + static_cast<std::size_t>(height) * pitchWords + GuardWords, sentinel) {
        header_ = new (&words_[GuardWords + PrefixWords]) platform::ImageBuffer{};
        header_->headerType = platform::ImageHeaderType;
        header_->bytesPerPixel = 4;
        header_->width = width;
        header_->height = height;
        header_->pitch = pitchWords * 4;
    }
    GuardedImage(const GuardedImage&) = delete;
    GuardedImage& operator=(const GuardedImage&) = delete;

    platform::ImageBuffer* Image() { return header_; }
    std::uint32_t At(int x, int y) const {
        return words_[FirstPixel() + static_cast<std::size_t>(y) * pitchWords_ + x];
    }
    std::vector<std::uint32_t> Pixels() const {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) pixels.push_back(At(x, y));
        }
        return pixels;
    }
    // Everything but the pixels themselves still holds the sentinel.
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < GuardWords; ++i) {
            if (words_[i] != sentinel_ || words_[words_.size() - 1 - i] != sentinel_) return false;
        }
        for (int y = 0; y < height_; ++y) {
            for (int x = width_; x < pitchWords_; ++x) {
                if (At(x, y) != sentinel_) return false;
            }
        }
        return true;
    }

private:
    // Between the leading guard and the header, the bytes that belong to the platform (it
    // notes a change of the image there); the 32-byte header takes 8 words after them.
    static constexpr std::size_t PrefixWords = platform::ImagePrefixSize / 4;
    static constexpr std::size_t FirstPixel() { return GuardWords + PrefixWords + 8; }

    int width_;
    int height_;
    int pitchWords_;
    std::uint32_t sentinel_;
    std::vector<std::uint32_t> words_;
    platform::ImageBuffer* header_ = nullptr;
};

}  // namespace tests
