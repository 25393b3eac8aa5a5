// The alpha blit's run tables: blits that follow them give the same pixels as blits that
// blend every pixel, over sources whose runs meet every kernel and every clip, and after
// the source changed by each path that can change an image. Also the row kernels the
// tables and the page copy brought: the opaque row and the compare-and-copy row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Blit.h"
#include "platform/core/Core.h"
#include "platform/core/Platform.h"
#include "platform/core/RunTable.h"
#include "platform/headless/HeadlessBackend.h"
#include "tests/support/BmpWriter.h"

namespace {

using namespace platform;

// Tables are switched back on whatever a test does.
class RunTables : public ::testing::Test {
protected:
    RunTables() {
        OpenScreen(96, 64);
        SetWorkPage(1);
    }
    ~RunTables() override { SetRunTablesEnabled(true); }
    HeadlessBackend backend;
};

// Sets every pixel of `image`, row slack aside, from `pixel(x, y)`; no note (the caller's).
void Paint(ImageBuffer* image, const std::function<std::uint32_t(int, int)>& pixel) {
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) PixelRow(image, y)[x] = pixel(x, y);
}

std::vector<std::uint32_t> PixelsOf(const ImageBuffer* image) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < image->height; ++y)
        out.insert(out.end(), PixelRow(image, y), PixelRow(image, y) + image->width);
    return out;
}

// d + floor((s - d) * a / 256) per colour channel, d's alpha kept; the floor on doubles.
std::uint32_t Over(std::uint32_t d, std::uint32_t s) {
    const int a = static_cast<int>(s >> 24);
    std::uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int dc = static_cast<int>(d >> shift & 0xFF), sc = static_cast<int>(s >> shift & 0xFF);
        out |= static_cast<std::uint32_t>(dc + static_cast<int>(std::floor((sc - dc) * a / 256.0))) << shift;
    }
    return out;
}

// Blits `source` at (x, y) onto two copies of `background`, with and without tables, and
// checks both against the rule pixel by pixel.
void ExpectSameWithAndWithout(ImageBuffer* source, int x, int y, const std::vector<std::uint32_t>& background,
                              ImageBuffer* withTables, ImageBuffer* without, const std::string& what) {
    const int w = withTables->width;
    for (ImageBuffer* target : {withTables, without}) {
        Paint(target, [&](int px, int py) { return background[static_cast<std::size_t>(py * w + px)]; });
        NoteImageChanged(target);
    }
    SetRunTablesEnabled(true);
    AlphaBlit(withTables, x, y, source);
    SetRunTablesEnabled(false);
    AlphaBlit(without, x, y, source);
    SetRunTablesEnabled(true);
    for (int py = 0; py < withTables->height; ++py) {
        for (int px = 0; px < w; ++px) {
            const int sx = px - x, sy = py - y;
            const std::uint32_t d = background[static_cast<std::size_t>(py * w + px)];
            const bool covered = sx >= 0 && sy >= 0 && sx < source->width && sy < source->height;
            const std::uint32_t want = covered ? Over(d, PixelRow(source, sy)[sx]) : d;
            ASSERT_EQ(PixelRow(without, py)[px], want) << what << ": without tables at " << px << "," << py;
            ASSERT_EQ(PixelRow(withTables, py)[px], want) << what << ": with tables at " << px << "," << py;
        }
    }
}

// Sources made of runs: each run is transparent, opaque, partly transparent, or a mix of
// all three pixel by pixel, 1 to 40 pixels long, so that every kernel meets every run
// length, short cheap runs fold into mixed ones, and a table may turn out too dense.
TEST_F(RunTables, BlitsMatchWithoutThemOverRunsOfEveryKindAndLengthAndEveryClip) {
    std::mt19937 random(17);
    ImageBuffer* withTables = CreateImage(48, 20);
    ImageBuffer* without = CreateImage(48, 20);
    std::vector<std::uint32_t> background(48 * 20);
    for (int trial = 0; trial < 400; ++trial) {
        const int width = 1 + static_cast<int>(random() % 70), height = 1 + static_cast<int>(random() % 12);
        ImageBuffer* source = CreateImage(width, height);
        const bool perPixel = trial % 10 == 9;  // alpha drawn per pixel: the dense case
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width;) {
                const int length = 1 + static_cast<int>(random() % 40);
                const std::uint32_t kind = random() % 4;
                for (int end = std::min(width, x + length); x < end; ++x) {
                    const std::uint32_t k = perPixel || kind == 3 ? random() % 3 : kind;
                    const std::uint32_t alpha = k == 0 ? 0 : k == 1 ? 0xFF : 1 + random() % 254;
                    PixelRow(source, y)[x] = alpha << 24 | (random() & 0x00FFFFFF);
                }
            }
        }
        for (std::uint32_t& p : background) p = random();
        // Placed anywhere from wholly off the target's left or top to past its far edges.
        const int x = static_cast<int>(random() % 130) - 75, y = static_cast<int>(random() % 40) - 15;
        ExpectSameWithAndWithout(source, x, y, background, withTables, without,
                                 "trial " + std::to_string(trial) + ", " + std::to_string(width) + " x " +
                                     std::to_string(height) + " at " + std::to_string(x) + "," +
                                     std::to_string(y));
        if (HasFatalFailure()) break;
        DestroyImage(source);
    }
    DestroyImage(withTables);
    DestroyImage(without);
}

// Both walks of the runs, the one through the one-row kernels and the wide one, over
// windows of every source (as clipping makes them), against the reference row by row.
TEST_F(RunTables, BothRunWalksMatchTheReference) {
    std::mt19937 random(23);
    for (int trial = 0; trial < 600; ++trial) {
        const int width = 1 + static_cast<int>(random() % 70), height = 1 + static_cast<int>(random() % 6);
        ImageBuffer* source = CreateImage(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width;) {
                const std::uint32_t kind = random() % 4;
                for (int end = std::min(width, x + 1 + static_cast<int>(random() % 30)); x < end; ++x) {
                    const std::uint32_t k = kind == 3 ? random() % 3 : kind;
                    const std::uint32_t alpha = k == 0 ? 0 : k == 1 ? 0xFF : 1 + random() % 254;
                    PixelRow(source, y)[x] = alpha << 24 | (random() & 0x00FFFFFF);
                }
            }
        }
        NoteImageChanged(source);
        const RunTable* table = CurrentRunTable(source);
        ASSERT_NE(table, nullptr);
        if (table->dense) {
            DestroyImage(source);
            continue;
        }
        const int sx = static_cast<int>(random() % static_cast<unsigned>(width));
        const int columns = 1 + static_cast<int>(random() % static_cast<unsigned>(width - sx));
        const int sy = static_cast<int>(random() % static_cast<unsigned>(height));
        const int rows = 1 + static_cast<int>(random() % static_cast<unsigned>(height - sy));
        constexpr int Pitch = 80;
        std::vector<std::uint32_t> target(Pitch * 6);
        for (std::uint32_t& p : target) p = random();
        std::vector<std::uint32_t> want = target;
        for (int y = 0; y < rows; ++y)
            AlphaBlendRowReference(&want[static_cast<std::size_t>(y * Pitch)], PixelRow(source, sy + y) + sx,
                                   columns);
        const auto check = [&](const char* name, auto walk) {
            std::vector<std::uint32_t> got = target;
            walk(PixelRows{got.data(), Pitch * 4, PixelRow(source, sy) + sx, source->pitch, columns, rows},
                 *table, sx, sy);
            ASSERT_EQ(got, want) << name << ": trial " << trial << ", " << width << " x " << height
                                 << ", columns " << sx << "+" << columns << ", rows " << sy << "+" << rows;
        };
        check("AlphaBlendRunsByRows", AlphaBlendRunsByRows);
#if defined(__x86_64__)
        if (CpuHasAvx2()) check("AlphaBlendRunsAvx2", AlphaBlendRunsAvx2);
#endif
        DestroyImage(source);
        if (HasFatalFailure()) return;
    }
}

// Runs are found in steps of eight pixels; cheap runs under 16 pixels count as mixed.
TEST_F(RunTables, TablesKnowTheirRunsAndFoldShortCheapOnes) {
    ImageBuffer* image = CreateImage(40, 4);
    // Row 0: 16 clear, 3 opaque and 5 partly transparent (a mixed step), 16 opaque.
    // Row 1: all clear. Row 2: all opaque. Row 3: one opaque step, then partly transparent.
    Paint(image, [](int x, int y) -> std::uint32_t {
        if (y == 1) return 0x00123456;
        if (y == 2) return 0xFF123456;
        if (y == 3) return x < 8 ? 0xFF000000 : 0x80FFFFFF;
        return x < 16 ? 0x00FFFFFF : x < 19 ? 0xFF000000 : x < 24 ? 0x80FFFFFF : 0xFFABCDEF;
    });
    NoteImageChanged(image);
    const RunTable* table = CurrentRunTable(image);
    ASSERT_NE(table, nullptr);
    ASSERT_FALSE(table->dense);
    EXPECT_EQ(table->version, ImageVersion(image));
    EXPECT_EQ(table->whole, RunKind::Mixed);
    ASSERT_EQ(table->rowStart, (std::vector<std::uint32_t>{0, 3, 4, 5, 6}));
    const RunKind kinds[] = {RunKind::Clear, RunKind::Mixed,  RunKind::Opaque,
                             RunKind::Clear, RunKind::Opaque, RunKind::Mixed};
    const int ends[] = {16, 24, 40, 40, 40, 40};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(table->runs[static_cast<std::size_t>(i)].kind, kinds[i]) << "run " << i;
        EXPECT_EQ(table->runs[static_cast<std::size_t>(i)].end, ends[i]) << "run " << i;
    }
    // What a blit does with a row: whole rows from the table's own summary, clipped ones
    // by walking the runs.
    struct Case {
        int row, from, to;
        RunKind kind;
        bool oneRun;
        int first, end;
    };
    const Case cases[] = {
        {0, 0, 40, RunKind::Mixed, false, 16, 40}, {0, 30, 40, RunKind::Opaque, true, 30, 40},
        {0, 0, 12, RunKind::Clear, true, 0, 0},    {0, 10, 20, RunKind::Mixed, true, 16, 20},
        {1, 0, 40, RunKind::Clear, true, 0, 0},    {2, 0, 40, RunKind::Opaque, true, 0, 40},
        {3, 0, 40, RunKind::Mixed, true, 0, 40},   {2, 5, 6, RunKind::Opaque, true, 5, 6},
    };
    for (const Case& c : cases) {
        const RowWork work = WorkForRow(*table, c.row, c.from, c.to);
        EXPECT_EQ(work.kind, c.kind) << "row " << c.row << " from " << c.from << " to " << c.to;
        if (c.kind == RunKind::Clear) continue;
        EXPECT_EQ(work.oneRun, c.oneRun) << "row " << c.row << " from " << c.from << " to " << c.to;
        EXPECT_EQ(work.first, c.first) << "row " << c.row << " from " << c.from << " to " << c.to;
        EXPECT_EQ(work.end, c.end) << "row " << c.row << " from " << c.from << " to " << c.to;
    }
    // A change by a drawing call gives a new version, and the next use a new table.
    FillBox(image, 0, 0, 39, 3, 0xFF000000);
    table = CurrentRunTable(image);
    EXPECT_EQ(table->version, ImageVersion(image));
    EXPECT_EQ(table->whole, RunKind::Opaque);
    SetRunTablesEnabled(false);
    EXPECT_EQ(CurrentRunTable(image), nullptr);
    DestroyImage(image);
}

// The source is blitted (its table made), changed by one path so that its runs change
// kind, and blitted again: with tables and without, the pixels must agree. A table kept
// past the change would skip or copy the wrong pixels.
TEST_F(RunTables, AChangeByEveryPathIsSeenByTheNextBlit) {
    char pattern[] = "/tmp/tumblix-runs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string bmp = dir + "/opaque.bmp";
    // A 24-bit picture: every pixel it loads is opaque.
    bmptest::BmpLayout layout{.width = 20, .height = 10, .bits = 24};
    for (int y = 0; y < 10; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 20; ++x) row.insert(row.end(), {std::uint8_t(x * 9), std::uint8_t(y * 20), 0x40});
        layout.rows.push_back(row);
    }
    bmptest::WriteFile(bmp, bmptest::MakeBmp(layout));

    struct Path {
        const char* name;
        std::function<void(ImageBuffer*)> change;
    };
    const std::vector<Path> paths = {
        {"FillBox", [](ImageBuffer* i) { FillBox(i, 2, 1, 15, 8, 0xFF00FF00); }},
        {"FillBox transparent", [](ImageBuffer* i) { FillBox(i, 0, 0, 19, 9, 0x00FFFFFF); }},
        {"DrawLine", [](ImageBuffer* i) { DrawLine(i, 0, 5, 19, 5, 0x80FF0000); }},
        {"DrawBox", [](ImageBuffer* i) { DrawBox(i, 1, 1, 18, 8, 0xFFFFFFFF); }},
        {"DrawText", [](ImageBuffer* i) { DrawText(i, 2, 1, "Ab", 0xFF0000FF); }},
        {"AlphaBlit into it",
         [](ImageBuffer* i) {
             ImageBuffer* other = CreateImage(20, 10);  // opaque magenta
             AlphaBlit(i, 0, 0, other);
             DestroyImage(other);
         }},
        {"BlendBlit into it",
         [](ImageBuffer* i) {
             ImageBuffer* other = CreateImage(20, 10);
             FillBox(other, 0, 0, 19, 9, 0xFF102030);
             BlendBlit(i, 0, 0, other, 200);  // keeps the target's alpha, changes colours
             DestroyImage(other);
         }},
        {"LoadBmp", [&bmp](ImageBuffer* i) { ASSERT_EQ(LoadBmp(bmp.c_str(), i), LoadOk); }},
        {"Capture",
         [](ImageBuffer* i) {
             FillBox(nullptr, 0, 0, 95, 63, 0x00000000);
             FillBox(nullptr, 4, 0, 11, 63, 0xFF445566);
             FillBox(nullptr, 12, 0, 15, 63, 0x7F445566);
             Capture(i, 0, 0, 19, 9);
         }},
        {"Capture of another size",
         [](ImageBuffer* i) {
             FillBox(nullptr, 0, 0, 95, 63, 0xFF000000);
             Capture(i, 0, 0, 9, 4);
         }},
        {"direct write, then noted",
         [](ImageBuffer* i) {
             for (int y = 0; y < i->height; ++y)
                 for (int x = 0; x < i->width; ++x) PixelRow(i, y)[x] = x % 2 ? 0xFF336699 : 0x00336699;
             NoteImageChanged(i);
         }},
    };
    // Starting points whose tables the changes must overturn: all transparent, all
    // opaque, and runs of the three kinds.
    const std::vector<std::pair<const char*, std::function<std::uint32_t(int, int)>>> starts = {
        {"transparent", [](int, int) { return 0x00808080u; }},
        {"opaque", [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 7 + y * 3); }},
        {"runs", [](int x, int) { return x < 6    ? 0x00A0A0A0u
                                         : x < 14 ? 0xFF204060u
                                                  : 0x90C0E000u; }},
    };
    ImageBuffer* withTables = CreateImage(32, 16);
    ImageBuffer* without = CreateImage(32, 16);
    std::vector<std::uint32_t> background(32 * 16);
    std::mt19937 random(5);
    for (std::uint32_t& p : background) p = random();
    for (const auto& [startName, start] : starts) {
        for (const Path& path : paths) {
            ImageBuffer* source = CreateImage(20, 10);
            Paint(source, start);
            NoteImageChanged(source);
            const std::string what = std::string(path.name) + " from " + startName;
            ExpectSameWithAndWithout(source, 3, 2, background, withTables, without, what + ", before");
            const std::vector<std::uint32_t> before = PixelsOf(source);
            path.change(source);
            ASSERT_NE(PixelsOf(source), before) << what << ": the change changed nothing";
            ExpectSameWithAndWithout(source, 3, 2, background, withTables, without, what + ", after");
            DestroyImage(source);
        }
    }
    DestroyImage(withTables);
    DestroyImage(without);
    std::filesystem::remove_all(dir);
}

// An image blitted onto itself, shifted, changes under its own blit: with tables on, the
// pixels must be those of the blit without them.
TEST_F(RunTables, AnImageBlittedOntoItselfMatchesWithoutThem) {
    const std::pair<int, int> shifts[] = {{0, 0}, {0, 1}, {1, 0}, {-3, 2}, {5, -1}};
    for (const auto& [dx, dy] : shifts) {
        std::vector<std::uint32_t> results[2];
        for (int on = 0; on < 2; ++on) {
            ImageBuffer* image = CreateImage(40, 12);
            // Transparent rows under rows of every kind, so that a stale run would show.
            Paint(image, [](int x, int y) -> std::uint32_t {
                if (y % 3 == 1) return 0x00102030;
                return (y % 3 == 0 ? 0xFF000000u : 0x80000000u) | static_cast<std::uint32_t>(x * 5 + y * 40);
            });
            NoteImageChanged(image);
            ImageBuffer* scratch = CreateImage(1, 1);
            AlphaBlit(scratch, 0, 0, image);  // makes the image's table
            DestroyImage(scratch);
            SetRunTablesEnabled(on == 1);
            AlphaBlit(image, dx, dy, image);
            SetRunTablesEnabled(true);
            results[on] = PixelsOf(image);
            DestroyImage(image);
        }
        EXPECT_EQ(results[1], results[0]) << "shifted by " << dx << "," << dy;
    }
}

// An image released and another made at once (often in the same memory) starts without
// the first one's table.
TEST_F(RunTables, AnImageInReleasedMemoryGetsItsOwnTable) {
    ImageBuffer* target = CreateImage(16, 16);
    ImageBuffer* reference = CreateImage(16, 16);
    std::vector<std::uint32_t> background(16 * 16, 0xFF204080);
    for (int i = 0; i < 20; ++i) {
        ImageBuffer* first = CreateImage(16, 16);
        Paint(first, [](int, int) { return 0x00FFFFFFu; });  // transparent: its table skips all
        NoteImageChanged(first);
        AlphaBlit(target, 0, 0, first);
        DestroyImage(first);
        ImageBuffer* second = CreateImage(16, 16);  // opaque magenta, a new version
        ExpectSameWithAndWithout(second, 0, 0, background, target, reference, "round " + std::to_string(i));
        DestroyImage(second);
    }
    DestroyImage(target);
    DestroyImage(reference);
}

#if defined(__x86_64__)
// Rows of every length up to a few vectors against the rule: the opaque kernels take
// only opaque sources, over every kind of target pixel.
TEST(RowKernels, OpaqueRowsMatchTheReference) {
    std::mt19937 random(31);
    std::uint32_t source[80], target[80], want[80], got[80];
    for (int trial = 0; trial < 20000; ++trial) {
        const int count = static_cast<int>(random() % 70);
        for (int i = 0; i < count; ++i) {
            source[i] = random() | 0xFF000000u;
            target[i] = random() % 4 == 0 ? source[i] : random();  // equal channels too
        }
        std::copy(target, target + count + 8, want);
        for (int i = 0; i < count; ++i) want[i] = Over(target[i], source[i]);
        const auto check = [&](const char* name, void (*kernel)(std::uint32_t*, const std::uint32_t*, int)) {
            std::copy(target, target + 80, got);
            kernel(got, source, count);
            for (int i = 0; i < count + 8 && i < 80; ++i)
                ASSERT_EQ(got[i], i < count ? want[i] : target[i])
                    << name << " trial " << trial << " pixel " << i;
        };
        check("OpaqueRowReference", OpaqueRowReference);
        check("OpaqueRowSse2", OpaqueRowSse2);
        if (CpuHasAvx2()) check("OpaqueRowAvx2", OpaqueRowAvx2);
    }
}

// A row that differs at any one place, or nowhere, for every length: the answer and the
// pixels are those of the plain compare-then-copy.
TEST(RowKernels, CopyChangedRowFindsEveryDifference) {
    if (!CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(8);
    for (int count = 0; count <= 70; ++count) {
        for (int at = -1; at < count; ++at) {
            std::vector<std::uint32_t> from(static_cast<std::size_t>(count) + 4), to;
            for (std::uint32_t& p : from) p = random();
            to = from;
            if (at >= 0) to[static_cast<std::size_t>(at)] ^= 1u << (random() % 32);
            std::vector<std::uint32_t> want = to;
            const bool wantChanged = CopyChangedRowReference(want.data(), from.data(), count);
            std::vector<std::uint32_t> got = to;
            got[static_cast<std::size_t>(count)] = 0xDEADBEEF;  // past the row: must stay
            want[static_cast<std::size_t>(count)] = 0xDEADBEEF;
            ASSERT_EQ(CopyChangedRowAvx2(got.data(), from.data(), count), wantChanged)
                << count << " at " << at;
            ASSERT_EQ(wantChanged, at >= 0);
            ASSERT_EQ(got, want) << count << " at " << at;
        }
    }
}
#endif

// The page copy writes exactly the rows that differ within the view and reports each run of
// them once.
TEST(PageCopyRows, OnlyChangedRowsAreCopiedAndReported) {
    HeadlessBackend backend;
    OpenScreen(40, 30);
    SetWorkPage(1);
    SetBackgroundColour(0xFF000000);
    Clear();
    PageCopy();
    const long long start = backend.VisibleChanges();
    FillBox(nullptr, 5, 3, 30, 4, 0xFF112233);   // rows 3 and 4: one run
    FillBox(nullptr, 39, 9, 39, 9, 0xFF445566);  // row 9, last column
    FillBox(nullptr, 0, 29, 0, 29, 0xFF778899);  // the last row, first column
    PageCopy();
    EXPECT_EQ(backend.VisibleChanges() - start, 3);
    const std::vector<std::uint32_t> shown = backend.VisiblePage();
    const std::uint32_t* work = ScreenPointer();
    for (int i = 0; i < 40 * 30; ++i) ASSERT_EQ(shown[static_cast<std::size_t>(i)], work[i]) << i;
    PageCopy();  // nothing new
    EXPECT_EQ(backend.VisibleChanges() - start, 3);
}

}  // namespace
