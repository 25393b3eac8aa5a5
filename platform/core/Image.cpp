// Creation and release of images. Each image's memory is one block: a 32-byte prefix
// that remembers the block's pixel capacity, its version and its run table, the 32-byte
// header, then the rows.
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/core/CheckedPass.h"
#include "platform/core/Core.h"
#include "platform/core/PassRecord.h"
#include "platform/core/IdleWait.h"
#include "platform/core/Platform.h"
#include "platform/core/RunTable.h"

namespace platform {

namespace {

constexpr std::size_t BlockAlignment = 32;
constexpr std::size_t PrefixSize = ImagePrefixSize;
constexpr std::uint64_t PrefixMagic = 0x54554D424C495831ull;  // "TUMBLIX1"
// No image may need more pixel memory than a signed 32-bit offset can reach.
constexpr std::int64_t MaxPixelBytes = std::numeric_limits<std::int32_t>::max();

struct Prefix {
    std::uint64_t magic;
    std::uint64_t capacity;
    std::uint64_t version;
    RunTable* runs;  // made on the first alpha blit from the image; nullptr before
};
static_assert(sizeof(Prefix) <= PrefixSize);
static_assert(offsetof(Prefix, version) == ImageVersionOffset, "Core.h reads the version there");

Prefix* PrefixOf(const ImageBuffer* image) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(const_cast<ImageBuffer*>(image));
    return reinterpret_cast<Prefix*>(bytes - PrefixSize);
}

// One counter for all images, so that a version is never seen twice, not even by an image
// that reuses a released image's memory. Main thread only, as all drawing.
std::uint64_t NextVersion() {
    static std::uint64_t last = 0;
    return ++last;
}

}  // namespace

void NoteImageChanged(ImageBuffer* image) {
    // A recorded call must see its source as it was when the call was made.
    if (ThePassRecord().Recording() && ThePassRecord().Uses(image)) DrawOutPassRecord();
    PrefixOf(image)->version = NextVersion();
    NoteImageWrite();
    CheckedImageNoted(image);
}

std::uint8_t* ImagePixelsForWriting(ImageBuffer* image) {
    if (image == nullptr) return nullptr;
    CheckedCallBoundary();
    CheckedImageUse(image, false);
    // Noted before the writes: until the caller's next platform call nothing reads the image.
    NoteImageChanged(image);
    return PixelBytes(image);
}

// The table is kept keyed by version rather than freed at each change: an image that
// changes and is blitted again reuses its memory, and a stale table is never read.
const RunTable* CurrentRunTable(const ImageBuffer* image) {
    if (!RunTablesEnabled()) return nullptr;
    Prefix* prefix = PrefixOf(image);
    assert(prefix->magic == PrefixMagic && "blits take only images from CreateImage");
    try {
        if (prefix->runs == nullptr) prefix->runs = new RunTable;
        if (prefix->runs->version != prefix->version) BuildRunTable(image, prefix->version, *prefix->runs);
    } catch (const std::bad_alloc&) {
        // Without memory for a table the blit works without one.
        delete prefix->runs;
        prefix->runs = nullptr;
        return nullptr;
    }
    return prefix->runs;
}

ImageBuffer* CreateImage(int width, int height) {
    if (width < 1 || height < 1 || !ScreenOpen()) return nullptr;
    const std::int64_t pitch = PitchForWidth(width);
    if (pitch > MaxPixelBytes || pitch * height > MaxPixelBytes) return nullptr;
    const std::size_t capacity = static_cast<std::size_t>(pitch * height);
    // aligned_alloc takes only sizes that are a multiple of the alignment.
    const std::size_t blockSize =
        (PrefixSize + ImageHeaderSize + capacity + BlockAlignment - 1) / BlockAlignment * BlockAlignment;
    void* block = std::aligned_alloc(BlockAlignment, blockSize);
    if (block == nullptr) return nullptr;

    auto* prefix = new (block) Prefix{PrefixMagic, capacity, NextVersion(), nullptr};
    auto* image = new (static_cast<std::uint8_t*>(block) + PrefixSize) ImageBuffer{};
    (void)prefix;
    image->headerType = ImageHeaderType;
    image->bytesPerPixel = 4;
    image->width = width;
    image->height = height;
    image->pitch = static_cast<std::int32_t>(pitch);
    std::memset(image->reserved, 0, sizeof image->reserved);

    auto* pixels = reinterpret_cast<std::uint32_t*>(PixelBytes(image));
    const std::size_t words = capacity / 4;  // the row slack is filled like pixels
    for (std::size_t i = 0; i < words; ++i) pixels[i] = MaskColour;
    NoteImageWrite();
    CheckedImageDrawn(image);
    return image;
}

void DestroyImage(ImageBuffer* image) {
    if (image == nullptr) return;
    Prefix* prefix = PrefixOf(image);
    assert(prefix->magic == PrefixMagic && "DestroyImage takes only images from CreateImage");
    CheckedCallBoundary();
    if (ThePassRecord().Recording() && ThePassRecord().Uses(image)) DrawOutPassRecord();
    CheckedImageGone(image);
    NoteImageWrite();
    delete prefix->runs;
    prefix->runs = nullptr;
    prefix->magic = 0;
    std::free(prefix);
}

bool MadeByCreateImage(const ImageBuffer* image) { return PrefixOf(image)->magic == PrefixMagic; }

std::size_t ImageCapacity(const ImageBuffer* image) {
    const Prefix* prefix = PrefixOf(image);
    assert(prefix->magic == PrefixMagic && "not an image from CreateImage");
    return static_cast<std::size_t>(prefix->capacity);
}

}  // namespace platform
