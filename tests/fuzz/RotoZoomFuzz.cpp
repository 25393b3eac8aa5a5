// Fuzz target for RotoZoomPut: any angle and scale bits, any centre, sources up to
// 512 x 512, drawn into a small destination inside guard words or onto a small screen.
// Checks that every call returns, writes nothing outside the destination, writes only
// pixels of the source inside the clipped box, and that the fast loops match the
// reference loop.
//
// Input: angle bits (4 bytes), scale bits (4), centre x (4), centre y (4), source width
// and height (2 each, taken modulo 512, plus 1), destination width and height (1 each,
// modulo 64, plus 1), and one byte whose low bit selects the screen; missing bytes are 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "gfx/RotoZoom.h"
#include "tests/support/GuardedImage.h"
#include "gfx/RotoZoomKernels.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"

namespace {

using platform::ImageBuffer;

constexpr std::uint32_t Sentinel = 0x5A5A5A5Au;
constexpr std::uint32_t SlackPoison = 0xDEADBEEFu;  // in the source's row slack: never a sample
constexpr int ScreenWidth = 37;
constexpr int ScreenHeight = 23;

// Every source pixel names itself, so a written pixel shows where it came from.
std::uint32_t Pattern(int x, int y) {
    return 0x40000000u | static_cast<std::uint32_t>(y) << 10 | static_cast<std::uint32_t>(x);
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "RotoZoomFuzz: %s\n", what);
        std::abort();
    }
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::uint32_t Take(int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes && size > 0; ++i, ++data, --size) value |= std::uint32_t{*data} << (8 * i);
        return value;
    }
};

// A destination in memory of its own; a pitch of width + 3 words leaves slack past each row
// that is not a multiple of 16 bytes, so a stride mistake cannot hide in the padding.
class GuardedImage : public tests::GuardedImage {
public:
    GuardedImage(int width, int height) : tests::GuardedImage(width, height, width + 3, Sentinel) {}
};

// The source of the last input, kept while the size repeats.
ImageBuffer* SourceOfSize(int width, int height) {
    static ImageBuffer* source = nullptr;
    if (source != nullptr && source->width == width && source->height == height) return source;
    platform::DestroyImage(source);
    source = platform::CreateImage(width, height);
    Check(source != nullptr, "no source image");
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = platform::PixelRow(source, y);
        for (int x = 0; x < width; ++x) row[x] = Pattern(x, y);
        for (int x = width; x < source->pitch / 4; ++x) row[x] = SlackPoison;
    }
    return source;
}

// Every pixel is the sentinel or, inside the clipped box, a source pixel.
void CheckPixels(int width, int height, const std::uint32_t* pixels, std::ptrdiff_t strideWords, bool planned,
                 const gfx::RotoZoomPlan& plan, const ImageBuffer* source) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels[y * strideWords + x];
            if (pixel == Sentinel) continue;
            Check(planned && x >= plan.left && x <= plan.right && y >= plan.top && y <= plan.bottom,
                  "pixel written outside the box");
            Check((pixel & 0xC0000000u) == 0x40000000u, "pixel that is not a source pixel");
            const int sx = pixel & 0x3FF, sy = (pixel >> 10) & 0x3FF;
            Check(sx < source->width && sy < source->height, "pixel from outside the source");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::HeadlessBackend backend;
    if (!platform::ScreenOpen()) {
        platform::OpenScreen(ScreenWidth, ScreenHeight);
        platform::SetWorkPage(1);
    }

    Reader in{data, size};
    const std::uint32_t angleBits = in.Take(4), scaleBits = in.Take(4);
    float angle = 0, scale = 0;
    std::memcpy(&angle, &angleBits, 4);
    std::memcpy(&scale, &scaleBits, 4);
    const auto centreX = static_cast<std::int32_t>(in.Take(4));
    const auto centreY = static_cast<std::int32_t>(in.Take(4));
    const int sourceWidth = static_cast<int>(in.Take(2) % 512) + 1;
    const int sourceHeight = static_cast<int>(in.Take(2) % 512) + 1;
    const int width = static_cast<int>(in.Take(1) % 64) + 1;
    const int height = static_cast<int>(in.Take(1) % 64) + 1;
    const bool onScreen = (in.Take(1) & 1) != 0;

    ImageBuffer* source = SourceOfSize(sourceWidth, sourceHeight);
    gfx::RotoZoomPlan plan;

    if (onScreen) {
        std::uint32_t* page = platform::ScreenPointer();
        for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) page[i] = Sentinel;
        const bool planned = gfx::PlanRotoZoom(nullptr, source, centreX, centreY, angle, scale, plan);
        RotoZoomPut(nullptr, source, centreX, centreY, angle, scale);
        CheckPixels(ScreenWidth, ScreenHeight, page, ScreenWidth, planned, plan, source);
        if (planned) {
            const std::vector<std::uint32_t> drawn(page, page + ScreenWidth * ScreenHeight);
            for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) page[i] = Sentinel;
            gfx::RotoZoomPutReference(plan);
            Check(std::memcmp(drawn.data(), page, drawn.size() * 4) == 0, "differs from the reference");
        }
        return 0;
    }

    GuardedImage drawn(width, height), reference(width, height);
    const bool planned = gfx::PlanRotoZoom(drawn.Image(), source, centreX, centreY, angle, scale, plan);
    RotoZoomPut(drawn.Image(), source, centreX, centreY, angle, scale);
    Check(drawn.GuardsIntact(), "write outside the destination");
    CheckPixels(width, height, platform::PixelRow(drawn.Image(), 0), drawn.Image()->pitch / 4, planned, plan,
                source);
    if (planned) {
        Check(gfx::PlanRotoZoom(reference.Image(), source, centreX, centreY, angle, scale, plan),
              "plans differ");
        gfx::RotoZoomPutReference(plan);
        // RotoZoomPut ran the widest loop the processor has; check the one-pixel one too.
        GuardedImage narrow(width, height);
        Check(gfx::PlanRotoZoom(narrow.Image(), source, centreX, centreY, angle, scale, plan),
              "plans differ");
        gfx::RotoZoomPutSpans(plan);
        Check(narrow.GuardsIntact(), "write outside the destination");
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Check(drawn.At(x, y) == reference.At(x, y), "differs from the reference");
                Check(narrow.At(x, y) == reference.At(x, y), "one-pixel loop differs from the reference");
            }
        }
    }
    return 0;
}
