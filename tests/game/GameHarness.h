// What the game-level tests share: a folder of test pictures that a test runs in, the
// real game on the headless backend with its events queued up front, and the pixel
// rules of the two blits worked out from their arithmetic.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/PuzzleGame.h"
#include "platform/headless/HeadlessBackend.h"

namespace harness {

constexpr int ScreenWidth = 240, ScreenHeight = 290;
constexpr int IntroCopies = 100;
constexpr int TurnFrames = 96;
constexpr std::uint32_t HighlightColour = 0x00BF005F;  // also the background while playing

// ---- Pixel rules ----------------------------------------------------------------

inline int FloorDiv256(int n) { return n >= 0 ? n / 256 : -((-n + 255) / 256); }

// Each of red, green and blue moves from d towards s by floor((s - d) * w / 256); d's
// alpha byte stays.
inline std::uint32_t Mix(std::uint32_t d, std::uint32_t s, int w) {
    std::uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int dc = static_cast<int>((d >> shift) & 0xFF), sc = static_cast<int>((s >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(dc + FloorDiv256((sc - dc) * w)) << shift;
    }
    return out;
}
inline std::uint32_t AlphaOver(std::uint32_t d, std::uint32_t s) {
    return Mix(d, s, static_cast<int>(s >> 24));
}
inline std::uint32_t BlendOver(std::uint32_t d, std::uint32_t s, int level) {
    if (level <= 0 || (s & 0x00FFFFFFu) == 0x00FF00FFu) return d;
    return Mix(d, s, level + 1);
}

using Page = std::vector<std::uint32_t>;
inline std::uint32_t At(const Page& page, int x, int y) {
    return page[static_cast<std::size_t>(y) * ScreenWidth + static_cast<std::size_t>(x)];
}
inline Page WorkPage() {
    const std::uint32_t* p = platform::ScreenPointer();
    return Page(p, p + ScreenWidth * ScreenHeight);
}

// Compares `actual` with `expected(x, y)` over a rectangle (corners included); on a
// mismatch names the first differing pixel and how many differ.
inline ::testing::AssertionResult PageMatches(const Page& actual, int x1, int y1, int x2, int y2,
                                              const std::function<std::uint32_t(int, int)>& expected) {
    int wrong = 0;
    std::string first;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            const std::uint32_t want = expected(x, y), got = At(actual, x, y);
            if (want == got) continue;
            if (wrong++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d) is 0x%08X, expected 0x%08X", x, y, got, want);
                first = text;
            }
        }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ, first " << first;
}

// ---- Pictures ---------------------------------------------------------------------

using Picture = std::function<std::uint32_t(int x, int y)>;  // 0xAARRGGBB

// An uncompressed BMP, bottom row first: 24-bit (alpha 0xFF on loading) or 32-bit with
// the alpha byte stored.
inline void WriteBmp(const std::filesystem::path& path, int width, int height, int bits,
                     const Picture& picture) {
    const int bytesPerPixel = bits / 8;
    const int stride = (width * bytesPerPixel + 3) / 4 * 4;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(stride * height);
    std::vector<std::uint8_t> file(54 + dataSize, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = static_cast<std::uint8_t>(bits);
    put32(34, dataSize);
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = picture(x, y);
            std::uint8_t* p = &file[54 + static_cast<std::size_t>(row) * stride +
                                    static_cast<std::size_t>(x) * bytesPerPixel];
            p[0] = static_cast<std::uint8_t>(c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c >> 16);
            if (bytesPerPixel == 4) p[3] = static_cast<std::uint8_t>(c >> 24);
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
    std::fclose(f);
}

// The test pictures. The tile is wholly transparent, so that the board area stands on
// the plain background; the victory and intro pictures give every pixel its own colour,
// and the intro picture has mask-coloured pixels that the blend must leave out.
inline std::uint32_t TilePixel(int x, int y) {
    return static_cast<std::uint32_t>(x * 4) << 16 | static_cast<std::uint32_t>(y);
}
inline std::uint32_t VictoryPixel(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y) << 8 |
           static_cast<std::uint32_t>((x * 7 + y * 3) & 0xFF);
}
inline std::uint32_t EmblemPixel(int x, int y) {
    if (x % 9 == 0 || y % 11 == 0) return 0xFFFF00FFu;
    return 0xFF000000u | static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y & 0xFF) << 8 |
           static_cast<std::uint32_t>((x + 2 * y) & 0xFF);
}

// A fresh folder that the test runs in, holding Res/ with the test pictures (or no Res/
// at all); the working directory comes back when the test ends.
class PictureFolder {
public:
    explicit PictureFolder(bool withPictures = true) {
        char pattern[] = "/tmp/tumblix-game-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        folder_ = made != nullptr ? made : "/tmp";
        previous_ = std::filesystem::current_path();
        if (withPictures) {
            std::filesystem::create_directory(folder_ / "Res");
            WriteBmp(folder_ / "Res" / "bg.bmp", 64, 64, 32, TilePixel);
            WriteBmp(folder_ / "Res" / "emblem.bmp", 230, 257, 24, EmblemPixel);
            WriteBmp(folder_ / "Res" / "Victory.bmp", 199, 199, 24, VictoryPixel);
        }
        std::filesystem::current_path(folder_);
    }
    ~PictureFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        if (folder_ != "/tmp") std::filesystem::remove_all(folder_, ignored);
    }
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

private:
    std::filesystem::path folder_, previous_;
};

// ---- The game ---------------------------------------------------------------------

// Window positions that the tests point at.
struct Point {
    int x, y;
};
constexpr Point BlockCentre(int block) { return {67 + 50 * ((block - 1) % 3), 90 + 50 * ((block - 1) / 3)}; }
constexpr Point OnButton{120, 268};

// The real game on the headless backend. Events are queued before it starts; they wait
// through the intro and the main loop takes one a pass, so the copy that ends each
// event's pass is known: the intro's 100, one a pass, and 96 more in a pass that turns.
// A move queued right after a move merges into it, so a script keeps another event
// between two moves.
class GameRun {
public:
    explicit GameRun(double clock = 1700000000.5) { backend.SetClock(clock); }
    ~GameRun() { game.reset(); }

    // Queues an event; returns the number of the page copy that ends its pass.
    int Queue(const platform::InputEvent& event, bool turns = false) {
        backend.Push(event);
        copies_ += 1 + (turns ? TurnFrames : 0);
        return copies_;
    }
    int Move(Point p) { return Queue({platform::EventMouseMove, p.x, p.y, 0, 0}); }
    int Press(int button, bool turns) { return Queue({platform::EventButtonPress, button, 0, 0, 0}, turns); }
    int Release(int button = 1) { return Queue({platform::EventButtonRelease, button, 0, 0, 0}); }
    // An event that changes nothing, so that the next pass draws what this one drew.
    int Idle() { return Queue({platform::EventPointerEntered, 0, 0, 0, 0}); }
    // Hover and press: a move, a pass that draws the highlight, then the press.
    int TurnAt(int block, int button) {
        Move(BlockCentre(block));
        Idle();
        return Press(button, true);
    }
    int Copies() const { return copies_; }

    // Runs the game until Esc, which goes down after copy `lastCopy`.
    void Play(int lastCopy) {
        backend.At(lastCopy, [this] { backend.SetKey(platform::ScanCodeEscape, true); });
        game.emplace();
    }
    void PlayQueued() { Play(copies_ + 1); }

    int TurnSleeps() const {
        int n = 0;
        for (int ms : backend.Sleeps()) n += ms == 6;
        return n;
    }

    platform::HeadlessBackend backend;
    std::optional<PuzzleGame> game;

private:
    int copies_ = IntroCopies;
};

}  // namespace harness
