// The alpha blit and the blend blit: the mixing arithmetic (worked examples and a sweep of
// every weight against every channel pair), the mask colour, and clipping at every edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Blit.h"
#include "platform/core/Core.h"
#include "platform/core/Platform.h"
#include "platform/headless/HeadlessBackend.h"
#include "tests/unit/TestCanvas.h"

namespace {

using namespace platform;
using tests::TestCanvas;

constexpr std::uint32_t Sentinel = 0x5A406080;

// d + floor((s - d) * w / 256) for one channel, the floor taken on doubles.
int MixChannel(int d, int s, int w) { return d + static_cast<int>(std::floor((s - d) * w / 256.0)); }

std::uint32_t Grey(std::uint32_t alpha, std::uint32_t level) { return alpha << 24 | level * 0x010101u; }

class Blit : public ::testing::Test {
protected:
    Blit() {
        OpenScreen(16, 12);
        SetWorkPage(1);
    }
    HeadlessBackend backend;
};

TEST_F(Blit, AlphaBlitOverLightAndDark) {
    struct Case {
        std::uint32_t alpha, source, destination, result;
    };
    // Worked out from d + floor((s - d) * a / 256): e.g. 0xFF over 0xE0 at 255 is
    // 0xE0 + floor(31 * 255 / 256) = 0xE0 + 30 = 0xFE; 0x00 over 0xE0 at 255 is
    // 0xE0 + floor(-223.125) = 0x00; at 128 over 0x20 it is 0x20 + floor(-16) = 0x10.
    const Case cases[] = {
        {0, 0xFF, 0xE0, 0xE0},   {0, 0x00, 0xE0, 0xE0},   {0, 0xFF, 0x20, 0x20},   {0, 0x00, 0x20, 0x20},
        {128, 0xFF, 0xE0, 0xEF}, {128, 0x00, 0xE0, 0x70}, {128, 0xFF, 0x20, 0x8F}, {128, 0x00, 0x20, 0x10},
        {255, 0xFF, 0xE0, 0xFE}, {255, 0x00, 0xE0, 0x00}, {255, 0xFF, 0x20, 0xFE}, {255, 0x00, 0x20, 0x00},
    };
    TestCanvas source = TestCanvas::Image(1, 1);
    TestCanvas target = TestCanvas::Image(3, 3);
    for (const Case& c : cases) {
        target.Fill(0x00ABCDEF);
        target.At(1, 1) = Grey(0x5A, c.destination);  // its alpha byte must stay 0x5A
        source.At(0, 0) = Grey(c.alpha, c.source);
        NoteImageChanged(source.Image());  // written past the drawing calls
        AlphaBlit(target.Target(), 1, 1, source.Image());
        EXPECT_EQ(target.At(1, 1), Grey(0x5A, c.result))
            << "alpha " << c.alpha << ", 0x" << std::hex << c.source << " over 0x" << c.destination;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                if (x != 1 || y != 1) {
                    ASSERT_EQ(target.At(x, y), 0x00ABCDEFu);
                }
            }
        }
    }
}

// Every weight against every (s, d) pair in each channel at once: red mixes s over d,
// green d over s and blue (255 - s) over (255 - d), so each channel meets all pairs. Row
// (w, s) holds the pixels d = 0..255, all at weight w; staggered, pixel d weighs
// (w + d) mod 256 instead, so that no two neighbours share a weight (no run of equal alphas
// for a shortcut to take) while every weight still meets every pair.
enum class Weights { Uniform, Staggered };

template <typename Kernel>
void SweepAllPairs(const char* name, int firstWeight, int lastWeight, Kernel kernel,
                   Weights weights = Weights::Uniform) {
    // floor((s - d) * w / 256) for w 0..256 and s - d from -255 to 255.
    std::vector<int> gain(257 * 511);
    for (int w = 0; w <= 256; ++w)
        for (int diff = -255; diff <= 255; ++diff) gain[w * 511 + diff + 255] = MixChannel(0, diff, w);
    const auto mix = [&](int d, int s, int w) { return d + gain[w * 511 + s - d + 255]; };
    std::uint32_t source[256], target[256];
    long long wrong = 0;
    for (int w = firstWeight; w <= lastWeight; ++w) {
        for (int s = 0; s < 256; ++s) {
            for (int d = 0; d < 256; ++d) {
                const int weight = weights == Weights::Staggered ? (w + d) & 0xFF : w;
                const std::uint32_t keep = static_cast<std::uint32_t>((w ^ s ^ d) & 0xFF);
                source[d] = static_cast<std::uint32_t>(weight & 0xFF) << 24 | static_cast<std::uint32_t>(s) << 16 |
                            static_cast<std::uint32_t>(d) << 8 | static_cast<std::uint32_t>(255 - s);
                target[d] = keep << 24 | static_cast<std::uint32_t>(d) << 16 |
                            static_cast<std::uint32_t>(s) << 8 | static_cast<std::uint32_t>(255 - d);
            }
            kernel(target, source, w);
            for (int d = 0; d < 256; ++d) {
                const int weight = weights == Weights::Staggered ? (w + d) & 0xFF : w;
                const std::uint32_t keep = static_cast<std::uint32_t>((w ^ s ^ d) & 0xFF);
                const std::uint32_t want = keep << 24 | static_cast<std::uint32_t>(mix(d, s, weight)) << 16 |
                                           static_cast<std::uint32_t>(mix(s, d, weight)) << 8 |
                                           static_cast<std::uint32_t>(mix(255 - d, 255 - s, weight));
                if (target[d] != want && ++wrong <= 5) {
                    ADD_FAILURE() << name << ": weight " << weight << ", s " << s << ", d " << d << " gives 0x"
                                  << std::hex << target[d] << ", want 0x" << want;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0) << name;
}

TEST(BlitKernel, AlphaRowMatchesTheFormulaForEveryAlphaAndPair) {
    for (const Weights weights : {Weights::Uniform, Weights::Staggered}) {
        SweepAllPairs(
            "chosen alpha blend", 0, 255,
            [](std::uint32_t* t, const std::uint32_t* s, int) { ChosenRowKernels().alphaBlend(t, s, 256); },
            weights);
        SweepAllPairs(
            "AlphaBlendRowReference", 0, 255,
            [](std::uint32_t* t, const std::uint32_t* s, int) { AlphaBlendRowReference(t, s, 256); }, weights);
    }
}

TEST(BlitKernel, BlendRowMatchesTheFormulaForEveryLevelAndPair) {
    // Weight = level + 1 for levels 0..255. No source of the sweep is mask-coloured: its red
    // and blue add up to 255.
    SweepAllPairs("chosen blend", 1, 256, [](std::uint32_t* t, const std::uint32_t* s, int w) {
        ChosenRowKernels().blend(t, s, 256, w);
    });
    SweepAllPairs("BlendRowReference", 1, 256,
                  [](std::uint32_t* t, const std::uint32_t* s, int w) { BlendRowReference(t, s, 256, w); });
}

#if defined(__x86_64__)
// Uniform rows take the alpha blend's shortcuts for alpha 0 and 255 and its full mix for
// the rest; staggered rows take the full mix for every alpha, 0 and 255 included.
TEST(BlitKernel, WideFormsMatchTheFormulaForEveryWeightAndPair) {
    for (const Weights weights : {Weights::Uniform, Weights::Staggered}) {
        SweepAllPairs(
            "AlphaBlendRowSse2", 0, 255,
            [](std::uint32_t* t, const std::uint32_t* s, int) { AlphaBlendRowSse2(t, s, 256); }, weights);
    }
    SweepAllPairs("BlendRowSse2", 1, 256,
                  [](std::uint32_t* t, const std::uint32_t* s, int w) { BlendRowSse2(t, s, 256, w); });
    if (!CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    for (const Weights weights : {Weights::Uniform, Weights::Staggered}) {
        SweepAllPairs(
            "AlphaBlendRowAvx2", 0, 255,
            [](std::uint32_t* t, const std::uint32_t* s, int) { AlphaBlendRowAvx2(t, s, 256); }, weights);
    }
    SweepAllPairs("BlendRowAvx2", 1, 256,
                  [](std::uint32_t* t, const std::uint32_t* s, int w) { BlendRowAvx2(t, s, 256, w); });
}

// The platform's one look at the processor agrees with what the system lists, and drawing
// runs the widest forms it allows (a wrong choice would still draw the right pixels, only slower).
TEST(BlitKernel, DrawingRunsTheWidestFormsTheProcessorHas) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("flags", 0) != 0) continue;
        EXPECT_EQ(CpuHasAvx2(), (line + " ").find(" avx2 ") != std::string::npos) << line;
        break;
    }
    const RowKernels& chosen = ChosenRowKernels();
    EXPECT_EQ(chosen.alphaBlendRows == AlphaBlendRowsAvx2, CpuHasAvx2());
    EXPECT_EQ(chosen.alphaBlend, CpuHasAvx2() ? AlphaBlendRowAvx2 : AlphaBlendRowSse2);
    EXPECT_EQ(chosen.blend, CpuHasAvx2() ? BlendRowAvx2 : BlendRowSse2);
    EXPECT_EQ(chosen.fill, CpuHasAvx2() ? FillRowAvx2 : FillRowSse2);
#if defined(__x86_64__)
    EXPECT_EQ(chosen.fillRows == FillRowsAvx512, CpuHasAvx2() && CpuHasAvx512F());
#endif
}

// Rows of every length up to a few vectors, mixing runs of clear, opaque, mask-coloured and
// partly transparent pixels, so each shortcut meets its neighbours and every tail length.
TEST(BlitKernel, WideFormsMatchTheReferenceOnMixedRows) {
    std::mt19937 random(2024);
    std::uint32_t source[64], target[64], want[64], got[64];
    for (int trial = 0; trial < 20000; ++trial) {
        const int count = static_cast<int>(random() % 41);
        const std::uint32_t runAlpha = (random() % 3) * 0x7F800000u & 0xFF000000u;  // 0, 0x7F or 0xFF
        for (int i = 0; i < count; ++i) {
            source[i] = random();
            switch (random() % 5) {
                case 0: source[i] &= 0x00FFFFFF; break;
                case 1: source[i] |= 0xFF000000; break;
                case 2: source[i] = (source[i] & 0xFF000000) | MaskRgb; break;
                case 3: source[i] = (source[i] & 0x00FFFFFF) | runAlpha; break;
                default: break;
            }
            target[i] = random();
        }
        const int weight = static_cast<int>(random() % 256) + 1;
        const auto check = [&](const char* name, auto kernel, auto reference) {
            std::copy(target, target + count, want);
            std::copy(target, target + count, got);
            reference(want);
            kernel(got);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(got[i], want[i]) << name << " trial " << trial << " pixel " << i << " of " << count;
        };
        const auto alphaRef = [&](std::uint32_t* t) { AlphaBlendRowReference(t, source, count); };
        const auto blendRef = [&](std::uint32_t* t) { BlendRowReference(t, source, count, weight); };
        check("AlphaBlendRowSse2", [&](std::uint32_t* t) { AlphaBlendRowSse2(t, source, count); }, alphaRef);
        check("BlendRowSse2", [&](std::uint32_t* t) { BlendRowSse2(t, source, count, weight); }, blendRef);
        if (CpuHasAvx2()) {
            check("AlphaBlendRowAvx2", [&](std::uint32_t* t) { AlphaBlendRowAvx2(t, source, count); }, alphaRef);
            check("BlendRowAvx2", [&](std::uint32_t* t) { BlendRowAvx2(t, source, count, weight); }, blendRef);
        }
    }
}
#endif

// The alpha kernels step through a row 16 pixels at a time, then eight, then the rest, and
// take each step by its kind. Rows of two runs, of every pair of kinds (transparent, opaque,
// mixed), meeting at every offset, of every length up to three steps, from every offset of
// the target within a 64-byte line: the pixels are the reference's, and the guards round the
// row stay.
TEST(BlitKernel, AlphaKernelsMatchTheReferenceWhereRunsOfEveryKindMeet) {
    std::mt19937 random(99);
    alignas(64) std::uint32_t source[64], target[80], want[80], got[80];
    const auto pixel = [&random](int kind) -> std::uint32_t {
        const std::uint32_t rgb = random() & 0x00FFFFFFu;
        if (kind == 0) return rgb;
        if (kind == 1) return rgb | 0xFF000000u;
        return rgb | (1 + random() % 254) << 24;
    };
    struct Kernel {
        const char* name;
        void (*row)(std::uint32_t*, const std::uint32_t*, int);
    };
    std::vector<Kernel> kernels = {{"chosen", ChosenRowKernels().alphaBlend}};
#if defined(__x86_64__)
    kernels.push_back({"AlphaBlendRowSse2", AlphaBlendRowSse2});
    if (CpuHasAvx2()) kernels.push_back({"AlphaBlendRowAvx2", AlphaBlendRowAvx2});
#endif
    for (int offset = 0; offset < 16; ++offset) {
        for (int count = 0; count <= 48; ++count) {
            for (int first = 0; first < 3; ++first) {
                for (int second = 0; second < 3; ++second) {
                    for (int meet = 0; meet <= count; ++meet) {
                        for (int i = 0; i < count; ++i) source[i] = pixel(i < meet ? first : second);
                        for (std::uint32_t& p : target) p = random();
                        std::copy(target, target + 80, want);
                        AlphaBlendRowReference(want + offset, source, count);
                        for (const Kernel& k : kernels) {
                            std::copy(target, target + 80, got);
                            k.row(got + offset, source, count);
                            for (int i = 0; i < 80; ++i) {
                                ASSERT_EQ(got[i], want[i]) << k.name << ": offset " << offset << ", " << count
                                                           << " pixels, kinds " << first << " then " << second
                                                           << " from " << meet << ", pixel " << i - offset;
                            }
                        }
                    }
                }
            }
        }
    }
}

// A cap on the kernels' instruction set chooses the narrower forms, and lifting it the widest
// again.
TEST(BlitKernel, ACapChoosesTheNarrowerForms) {
    CapRowKernels(KernelSet::Plain);
    EXPECT_EQ(ChosenRowKernels().alphaBlend, AlphaBlendRowReference);
    EXPECT_EQ(ChosenRowKernels().blend, BlendRowReference);
#if defined(__x86_64__)
    CapRowKernels(KernelSet::Sse2);
    EXPECT_EQ(ChosenRowKernels().alphaBlend, AlphaBlendRowSse2);
    EXPECT_EQ(ChosenRowKernels().fill, FillRowSse2);
    CapRowKernels(KernelSet::Avx2);
    EXPECT_EQ(ChosenRowKernels().alphaBlend, CpuHasAvx2() ? AlphaBlendRowAvx2 : AlphaBlendRowSse2);
    EXPECT_NE(ChosenRowKernels().fillRows, FillRowsAvx512);
    CapRowKernels(KernelSet::Avx512);
    EXPECT_EQ(ChosenRowKernels().fillRows == FillRowsAvx512, CpuHasAvx2() && CpuHasAvx512F());
    EXPECT_EQ(ChosenRowKernels().alphaBlend, CpuHasAvx2() ? AlphaBlendRowAvx2 : AlphaBlendRowSse2);
#else
    CapRowKernels(KernelSet::Avx512);
#endif
}

// Fills of every length from every offset within a 64-byte line, in blocks of rows apart
// by a pitch wider than the rows: exactly their pixels take the colour, the guards round
// them stay.
TEST(BlitKernel, FillsWriteExactlyTheirPixelsFromEveryOffset) {
    constexpr int Pitch = 96, Rows = 3;  // in pixels
    alignas(64) std::uint32_t block[Pitch * Rows];
    for (int offset = 0; offset < 16; ++offset) {
        for (int count = 0; count <= 80; ++count) {
            const auto check = [&](const char* name, auto fill) {
                std::fill_n(block, Pitch * Rows, Sentinel);
                fill(block + offset, count);
                for (int i = 0; i < Pitch * Rows; ++i) {
                    const int x = i % Pitch - offset;
                    const bool inside = x >= 0 && x < count && (name[0] == 'r' || i < Pitch);
                    ASSERT_EQ(block[i], inside ? 0x12345678u : Sentinel)
                        << name << ": offset " << offset << ", count " << count << ", pixel " << i;
                }
            };
            check("rows, chosen",
                  [](std::uint32_t* t, int n) { FillRows(t, Pitch * 4, n, Rows, 0x12345678u); });
            check("one row, chosen",
                  [](std::uint32_t* t, int n) { ChosenRowKernels().fill(t, n, 0x12345678u); });
#if defined(__x86_64__)
            check("one row, SSE2", [](std::uint32_t* t, int n) { FillRowSse2(t, n, 0x12345678u); });
            if (CpuHasAvx2()) {
                check("rows, AVX2",
                      [](std::uint32_t* t, int n) { FillRowsAvx2(t, Pitch * 4, n, Rows, 0x12345678u); });
                check("one row, AVX2", [](std::uint32_t* t, int n) { FillRowAvx2(t, n, 0x12345678u); });
            }
            if (CpuHasAvx512F()) {
                check("rows, AVX-512",
                      [](std::uint32_t* t, int n) { FillRowsAvx512(t, Pitch * 4, n, Rows, 0x12345678u); });
            }
#endif
        }
    }
}

// The block forms: rows of every width apart by pitches wider than the rows, so that a
// wrong step from row to row, or a write past a row's end, shows in the pixels between.
TEST(BlitKernel, BlocksOfRowsMatchTheReferenceRowByRow) {
    std::mt19937 random(77);
    constexpr int Pitch = 48, Rows = 5;  // in pixels; rows are at most 40 wide
    std::vector<std::uint32_t> source(Pitch * Rows), target(Pitch * Rows), want(Pitch * Rows);
    for (int trial = 0; trial < 3000; ++trial) {
        const int columns = static_cast<int>(random() % 41);
        const int rows = 1 + static_cast<int>(random() % Rows);
        for (std::uint32_t& p : source) p = random() & (random() % 2 ? 0xFFFFFFFFu : 0x00FFFFFFu);
        for (std::uint32_t& p : target) p = random();
        want = target;
        for (int y = 0; y < rows; ++y) AlphaBlendRowReference(&want[y * Pitch], &source[y * Pitch], columns);
        const auto check = [&](const char* name, void (*kernel)(const PixelRows&)) {
            std::vector<std::uint32_t> got = target;
            kernel({got.data(), Pitch * 4, source.data(), Pitch * 4, columns, rows});
            ASSERT_EQ(got, want) << name << ": " << columns << " x " << rows << ", trial " << trial;
        };
        check("chosen", ChosenRowKernels().alphaBlendRows);
#if defined(__x86_64__)
        if (CpuHasAvx2()) check("AlphaBlendRowsAvx2", AlphaBlendRowsAvx2);
#endif
    }
}

TEST_F(Blit, BlendBlitLevelsAndTheMaskColour) {
    // Source pixels over 0x5A406080 (alpha 0x5A kept): three mask-coloured ones, whatever
    // their alpha, are skipped; 0x12FF00FE is one blue step from the mask and is blended.
    const std::uint32_t source[] = {0xFFFF00FF, 0x00FF00FF, 0x7FFF00FF, 0x12FF00FE, 0x80C0A020};
    struct Case {
        int level;
        std::uint32_t nearMask, other;
    };
    // Level 1 (weight 2): red 0x40 + floor(191 * 2 / 256) = 0x41, green 0x60 + floor(-0.75) = 0x5F, ...
    // Level 33 (weight 34): red 0x40 + floor(25.37) = 0x59, green 0x60 + floor(-12.75) = 0x53,
    // blue 0x80 + floor(16.73) = 0x90; for 0x80C0A020: 0x40 + 17, 0x60 + floor(8.5), 0x80 + floor(-12.75).
    // Level 255 (weight 256) and anything above it give the source's colour.
    const Case cases[] = {
        {0, Sentinel, Sentinel},       {-7, Sentinel, Sentinel},          {INT_MIN, Sentinel, Sentinel},
        {1, 0x5A415F80, 0x5A41607F},   {33, 0x5A595390, 0x5A516873},      {255, 0x5AFF00FE, 0x5AC0A020},
        {256, 0x5AFF00FE, 0x5AC0A020}, {INT_MAX, 0x5AFF00FE, 0x5AC0A020},
    };
    TestCanvas image = TestCanvas::Image(5, 1);
    for (int i = 0; i < 5; ++i) image.At(i, 0) = source[i];
    TestCanvas target = TestCanvas::Image(5, 1);
    for (const Case& c : cases) {
        target.Fill(Sentinel);
        BlendBlit(target.Target(), 0, 0, image.Image(), c.level);
        EXPECT_EQ(target.At(0, 0), Sentinel) << c.level;
        EXPECT_EQ(target.At(1, 0), Sentinel) << c.level;
        EXPECT_EQ(target.At(2, 0), Sentinel) << c.level;
        EXPECT_EQ(target.At(3, 0), c.nearMask) << "level " << c.level;
        EXPECT_EQ(target.At(4, 0), c.other) << "level " << c.level;
    }
}

TEST_F(Blit, AlphaBlitDrawsTheMaskColourAsOpaqueMagenta) {
    TestCanvas fresh = TestCanvas::Image(2, 2);  // as a picture that failed to load
    TestCanvas target = TestCanvas::Image(2, 2);
    target.Fill(0x00102030);
    AlphaBlit(target.Target(), 0, 0, fresh.Image());
    // Red 0x10 + floor(239 * 255 / 256) = 0xFE, green 0x20 + floor(-31.875) = 0x00, blue 0x30 + floor(206.2)
    // = 0xFE.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(target.At(x, y), 0x00FE00FEu);
}

// Clipping: a 6 x 5 source whose pixel (x, y) is 0xFF000000 | y << 8 | x, blended at level
// 255 (an exact copy of red, green and blue) or alpha-blitted, placed over every edge.
TEST_F(Blit, BothBlitsClipAtEveryEdgeOfImageAndScreen) {
    constexpr int W = 6, H = 5;
    TestCanvas source = TestCanvas::Image(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) source.At(x, y) = 0xFF000000u | static_cast<std::uint32_t>(y) << 8 | x;

    struct Place {
        const char* name;
        int x, y;
    };
    const Place places[] = {
        {"inside", 3, 2},
        {"over the left edge", -4, 3},
        {"over the right edge", 13, 3},
        {"over the top edge", 5, -3},
        {"over the bottom edge", 5, 10},
        {"over the top-left corner", -5, -4},
        {"over the bottom-right corner", 15, 11},
        {"left of it", -6, 3},
        {"right of it", 16, 3},
        {"above it", 2, -5},
        {"below it", 2, 12},
        {"at INT_MIN", INT_MIN, INT_MIN},
        {"at INT_MAX", INT_MAX, INT_MAX},
    };
    std::vector<TestCanvas> targets;
    targets.push_back(TestCanvas::Image(16, 12));
    targets.push_back(TestCanvas::Screen());
    // A source larger than the target, over all four edges at once.
    TestCanvas large = TestCanvas::Image(20, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) large.At(x, y) = 0xFF000000u | static_cast<std::uint32_t>(y) << 8 | x;

    for (const TestCanvas& target : targets) {
        for (int alpha = 0; alpha < 2; ++alpha) {
            auto check = [&](const TestCanvas& from, int px, int py, const char* name) {
                target.Fill(Sentinel);
                if (alpha != 0) {
                    AlphaBlit(target.Target(), px, py, from.Image());
                } else {
                    BlendBlit(target.Target(), px, py, from.Image(), 255);
                }
                for (int y = 0; y < target.Height(); ++y) {
                    for (int x = 0; x < target.Width(); ++x) {
                        const long long sx = static_cast<long long>(x) - px,
                                        sy = static_cast<long long>(y) - py;
                        std::uint32_t want = Sentinel;
                        if (sx >= 0 && sy >= 0 && sx < from.Width() && sy < from.Height()) {
                            const std::uint32_t s = from.At(static_cast<int>(sx), static_cast<int>(sy));
                            if (alpha == 0) {
                                want = (Sentinel & 0xFF000000u) | (s & 0x00FFFFFFu);
                            } else {
                                want = Sentinel & 0xFF000000u;
                                for (int shift = 0; shift < 24; shift += 8)
                                    want |= static_cast<std::uint32_t>(MixChannel((Sentinel >> shift) & 0xFF,
                                                                                  (s >> shift) & 0xFF, 255))
                                            << shift;
                            }
                        }
                        ASSERT_EQ(target.At(x, y), want)
                            << (alpha ? "alpha" : "blend") << " blit " << name << " on the " << target.Name()
                            << " at " << x << "," << y;
                    }
                }
            };
            for (const Place& p : places) check(source, p.x, p.y, p.name);
            check(large, -2, -3, "larger than the target");
        }
    }
}

TEST_F(Blit, NothingWithoutASourceOrAScreen) {
    TestCanvas target = TestCanvas::Image(2, 2);
    target.Fill(Sentinel);
    AlphaBlit(target.Target(), 0, 0, nullptr);
    BlendBlit(target.Target(), 0, 0, nullptr, 100);
    EXPECT_EQ(target.At(0, 0), Sentinel);
    TestCanvas source = TestCanvas::Image(2, 2);
    InstallBackend(nullptr);  // the screen is gone
    AlphaBlit(nullptr, 0, 0, source.Image());
    BlendBlit(nullptr, 0, 0, source.Image(), 100);
    InstallBackend(&backend);
}

}  // namespace
