// LoadBmp: every accepted form, where a picture lands in its image, names and files that
// do not open, and malformed or truncated files. Fixtures are written by the tests into a
// private temporary folder; expected pixels are worked out from the conversion rules.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Platform.h"
#include "platform/headless/HeadlessBackend.h"
#include "tests/support/MalformedBmps.h"

namespace {

using namespace platform;
using bmptest::BmpLayout;
using bmptest::MakeBmp;
using bmptest::Put16;
using bmptest::Put32;
using Bytes = std::vector<std::uint8_t>;
using Pixels = std::vector<std::vector<std::uint32_t>>;  // top row first

constexpr std::uint32_t M = MaskColour;  // a pixel the load must leave alone

// Palettes of the fixtures: entry i of the 16-entry one is grey i * 0x11; the 256-entry
// one gives each index its own red, green and blue.
std::vector<std::uint32_t> Grey16() {
    std::vector<std::uint32_t> palette;
    for (std::uint32_t i = 0; i < 16; ++i) palette.push_back(0x111111u * i);
    return palette;
}
// The three channels of an entry differ pairwise, so a loader that exchanged two of them would
// give a wrong colour for any index. Entry 7, for example, is 0x07F85D: red 7, green 255 - 7 =
// 248, blue 7 ^ 0x5A = 0x5D.
std::uint32_t Colour256(std::uint32_t i) { return i << 16 | (255 - i) << 8 | (i ^ 0x5A); }
std::vector<std::uint32_t> Palette256() {
    std::vector<std::uint32_t> palette;
    for (std::uint32_t i = 0; i < 256; ++i) palette.push_back(Colour256(i));
    return palette;
}
// The pixel that palette entry i must become: the entry has 0 in its top byte, the loaded pixel
// 0xFF. Entry 10 is 0x00AAAAAA and Grey(10) is 0xFFAAAAAA.
std::uint32_t Grey(std::uint32_t i) { return 0xFF000000u | 0x111111u * i; }

// Gives each test its own open screen, temporary folder and list of images. A test gets images
// from NewImage and files from Write, loads through Load or LoadInto, and leaves the cleaning up
// to TearDown.
class BmpTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenScreen(16, 16);  // images exist only while a screen is open
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/tumblix-bmp-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // DestroyImage gets the header as the test left it, so a test that damages a header has to
        // put it back before it ends.
        for (ImageBuffer* image : images_) DestroyImage(image);
        std::filesystem::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // Returns the full path, ready for LoadInto. Calls that leave out the name reuse one file, so
    // a test must load a picture before it writes the next. A name with a folder in it needs that
    // folder to exist already.
    std::string Write(const Bytes& bytes, const std::string& name = "picture.bmp") {
        bmptest::WriteFile(Path(name), bytes);
        return Path(name);
    }
    // The image belongs to the fixture, which destroys it in TearDown; a test must not destroy it
    // too. The checks below count on a new image holding MaskColour in every word, so each load
    // that is checked for untouched pixels needs a fresh one.
    ImageBuffer* NewImage(int width, int height) {
        ImageBuffer* image = CreateImage(width, height);
        images_.push_back(image);
        return image;
    }

    // Loads `name` into `image` and checks that the image's header did not change.
    int LoadInto(const std::string& name, ImageBuffer* image) {
        // Copied and compared as raw bytes, so that every field counts, along with any padding
        // between them. This needs a real image: the null-image test has to call LoadBmp directly.
        ImageBuffer before;
        std::memcpy(&before, image, sizeof before);
        const int status = LoadBmp(name.c_str(), image);
        EXPECT_EQ(std::memcmp(&before, image, sizeof before), 0) << "the header changed";
        return status;
    }
    int Load(const Bytes& bytes, ImageBuffer* image) { return LoadInto(Write(bytes), image); }

    std::string dir_;
    // Built with the fixture, so it exists before SetUp opens the screen and is still there when
    // TearDown destroys the images.
    HeadlessBackend backend_;

private:
    std::vector<ImageBuffer*> images_;
};

// Every word of the image's rows, slack included, against `expected` at the top left and
// MaskColour everywhere else.
void ExpectImage(const ImageBuffer* image, const Pixels& expected, const std::string& what = "") {
    // Counts every wrong word, while only the first five are printed; a picture that is wrong
    // throughout does not flood the log.
    int wrong = 0;
    for (int y = 0; y < image->height; ++y) {
        const std::uint32_t* row = PixelRow(image, y);
        // The pitch is in bytes and a pixel takes four, so this runs past the width into the
        // slack. An image 5 pixels wide with a pitch of 32 has 8 words a row, the last three of
        // them slack.
        for (int x = 0; x < image->pitch / 4; ++x) {
            // MaskColour is wanted unless `expected` has an entry here. Its rows may be missing or
            // of different lengths, and an entry beyond the image's width is not compared with the
            // slack.
            std::uint32_t want = M;
            if (x < image->width && y < static_cast<int>(expected.size()) &&
                x < static_cast<int>(expected[y].size())) {
                want = expected[y][x];
            }
            // The increment stands to the right of &&, so it runs only for a mismatch; swapping
            // the two operands would count matching words as wrong.
            if (row[x] != want && ++wrong <= 5) {
                ADD_FAILURE() << what << " pixel (" << x << ", " << y << ") is 0x" << std::hex << row[x]
                              << ", expected 0x" << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << what;
}

// With an empty picture, ExpectImage wants MaskColour in the whole image, slack included.
void ExpectUnchanged(const ImageBuffer* image, const std::string& what = "") { ExpectImage(image, {}, what); }

// ---- Accepted forms ----------------------------------------------------------------

struct FormCase {
    const char* name;
    BmpLayout layout;  // height positive; plain rows are also tried stored top row first
    Pixels expected;   // the picture, top row first
};

// 4 x 3, bottom row up: a run of four 1s and an end of line; the literals 2, 3, 4, a run of
// one 5 and an end of line; a delta one pixel right, a run of two 6s, the end of the picture.
BmpLayout Rle8Picture() {
    // The bytes in order: {4, 1} is the run; {0, 0} ends the line; {0, 3, 2, 3, 4, 0} is three
    // literals and a byte that pads them to an even count; {1, 5}; {0, 0}; {0, 2, 1, 0} moves 1
    // right and 0 up; {2, 6}; {0, 1} ends the picture. The test that cuts this data in its middle
    // row counts 12 bytes back from the end, so a change here must be carried over there.
    return {.width = 4,
            .height = 3,
            .bits = 8,
            .compression = 1,
            .coloursUsed = 16,
            .palette = Grey16(),
            .data = {4, 1, 0, 0, 0, 3, 2, 3, 4, 0, 1, 5, 0, 0, 0, 2, 1, 0, 2, 6, 0, 1}};
}

// Each case pairs a file's layout with the pixels worked out by hand. Rows are listed top first
// and without the padding that the file needs, and the bytes within a row are in file order,
// lowest byte first.
std::vector<FormCase> FormCases() {
    // The two colours of the 1-bit case, with the opaque top byte added. The leftmost pixel is the
    // highest bit: the row 0x80, 0x80 at width 9 reads 1, seven 0s, 1, giving B, seven A's and B.
    // The last seven bits of the second byte are unused.
    const std::uint32_t A = 0xFF112233, B = 0xFFAABBCC;
    // File bytes 0x10, 0x20, 0x30 are blue, green and red, so the pixel is 0xFF302010. The rows
    // use different values for the three channels to show any mix-up in their order.
    const Pixels bytes24 = {{0xFF302010, 0xFF000000, 0xFFFFFFFF}, {0xFF030201, 0xFF060504, 0xFF090807}};
    const std::vector<std::vector<std::uint8_t>> rows24 = {{0x10, 0x20, 0x30, 0, 0, 0, 0xFF, 0xFF, 0xFF},
                                                           {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    const auto rows32 = std::vector<std::vector<std::uint8_t>>{{0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0},
                                                               {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 0x80}};
    // The fourth byte becomes the top byte unchanged, even when it is 0: four zero bytes give
    // 0x00000000, not opaque black.
    const Pixels pixels32 = {{0x40302010, 0x00000000}, {0xFFFFFFFF, 0x80030201}};
    // Short fields are widened to 8 bits so that their largest value gives 0xFF. The bytes 0x10,
    // 0x84 form 0x8410: red 16 of 31 gives 0x84, green 32 of 63 gives 0x82, blue 16 gives 0x84. A
    // green of 1, from 0x0020, gives 4. Dropping the low bits or only shifting would miss these
    // values.
    const Pixels pixels565 = {{0xFFFFFFFF, 0xFF848284, 0xFF000400}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}};
    const auto rows565 = std::vector<std::vector<std::uint8_t>>{{0xFF, 0xFF, 0x10, 0x84, 0x20, 0x00},
                                                                {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}};
    const auto P = [](std::uint32_t i) { return 0xFF000000u | Colour256(i); };
    // Two cases traced. In the 10-10-10-2 one, the bytes 01 00 F8 BF form 0xBFF80001: alpha 2 of 3
    // gives 0xAA, red 0x3FF gives 0xFF, green 0x200 gives 0x80, blue 1 gives 0, so 0xAAFF8000. In
    // the clipped RLE8 one, the run of ten stores three pixels, and the five literals store three,
    // but all five and their padding byte must be read or the next code would start in the wrong
    // place.
    return {
        {"1 bit",
         {.width = 9,
          .height = 2,
          .bits = 1,
          .palette = {0x112233, 0xAABBCC},
          .rows = {{0x80, 0x80}, {0x55, 0x00}}},
         {{B, A, A, A, A, A, A, A, B}, {A, B, A, B, A, B, A, B, A}}},
        {"4 bits",
         {.width = 3, .height = 2, .bits = 4, .palette = Grey16(), .rows = {{0x1F, 0x20}, {0x0A, 0xB0}}},
         {{Grey(1), Grey(15), Grey(2)}, {Grey(0), Grey(10), Grey(11)}}},
        {"8 bits",
         {.width = 3, .height = 2, .bits = 8, .palette = Palette256(), .rows = {{0, 7, 255}, {128, 1, 254}}},
         {{P(0), P(7), P(255)}, {P(128), P(1), P(254)}}},
        {"8 bits, 12-byte header with 3-byte palette entries",
         {.infoSize = 12,
          .width = 3,
          .height = 2,
          .bits = 8,
          .palette = Palette256(),
          .rows = {{0, 7, 255}, {128, 1, 254}}},
         {{P(0), P(7), P(255)}, {P(128), P(1), P(254)}}},
        {"8 bits, 64-byte header",
         {.infoSize = 64,
          .width = 3,
          .height = 2,
          .bits = 8,
          .palette = Palette256(),
          .rows = {{0, 7, 255}, {128, 1, 254}}},
         {{P(0), P(7), P(255)}, {P(128), P(1), P(254)}}},
        {"24 bits", {.width = 3, .height = 2, .bits = 24, .rows = rows24}, bytes24},
        {"24 bits, 12-byte header",
         {.infoSize = 12, .width = 3, .height = 2, .bits = 24, .rows = rows24},
         bytes24},
        {"24 bits, 16-byte header",
         {.infoSize = 16, .width = 3, .height = 2, .bits = 24, .rows = rows24},
         bytes24},
        {"24 bits, 0 planes", {.width = 3, .height = 2, .planes = 0, .bits = 24, .rows = rows24}, bytes24},
        {"32 bits keep their fourth byte as alpha",
         {.width = 2, .height = 2, .bits = 32, .rows = rows32},
         pixels32},
        {"32 bits, 108-byte header: the masks apply only to bit fields",
         {.infoSize = 108,
          .width = 2,
          .height = 2,
          .bits = 32,
          .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
          .rows = rows32},
         pixels32},
        {"16 bits, 5-5-5",
         {.width = 3,
          .height = 2,
          .bits = 16,
          .rows = {{0xFF, 0x7F, 0x10, 0x42, 0x01, 0x00}, {0x00, 0x7C, 0xE0, 0x03, 0x00, 0x80}}},
         {{0xFFFFFFFF, 0xFF848484, 0xFF000008}, {0xFFFF0000, 0xFF00FF00, 0xFF000000}}},
        {"16 bits, 5-6-5 masks after a 40-byte header",
         {.width = 3,
          .height = 2,
          .bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F},
          .rows = rows565},
         pixels565},
        {"16 bits, 5-6-5 masks inside a 52-byte header",
         {.infoSize = 52,
          .width = 3,
          .height = 2,
          .bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F},
          .rows = rows565},
         pixels565},
        {"16 bits, 4-4-4-4 bit fields stay opaque",
         {.infoSize = 108,
          .width = 2,
          .height = 2,
          .bits = 16,
          .compression = 3,
          .masks = {0xF000, 0x0F00, 0x00F0, 0x000F},
          .rows = {{0x34, 0x12, 0xFF, 0xFF}, {0x0F, 0x00, 0x00, 0x80}}},
         {{0xFF112233, 0xFFFFFFFF}, {0xFF000000, 0xFF880000}}},
        {"24 bits, 3-bit fields",
         {.width = 2,
          .height = 2,
          .bits = 24,
          .compression = 3,
          .masks = {0x000007, 0x000038, 0x0001C0},
          .rows = {{0x05, 0, 0, 0xC0, 0x01, 0}, {0x28, 0, 0, 0xFF, 0xFF, 0xFF}}},
         {{0xFFB60000, 0xFF0000FF}, {0xFF00B600, 0xFFFFFFFF}}},
        {"32 bits, bit fields with alpha in a 108-byte header",
         {.infoSize = 108,
          .width = 2,
          .height = 2,
          .bits = 32,
          .compression = 3,
          .masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
          .rows = {{0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0xFF}, {0xFF, 0, 0, 0, 0, 0x80, 0, 0}}},
         {{0x11223344, 0x000000FF}, {0xFF000000, 0x00800000}}},
        {"32 bits, 10-10-10-2 bit fields in a 124-byte header",
         {.infoSize = 124,
          .width = 2,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
          .rows = {{0x01, 0x00, 0xF8, 0xBF, 0xFF, 0xFF, 0x0F, 0x40}}},
         {{0xAAFF8000, 0x5500FFFF}}},
        {"32 bits, bit fields after a 40-byte header have no alpha mask: opaque",
         {.width = 1,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0xFF0000, 0xFF00, 0xFF},
          .rows = {{0x10, 0x20, 0x30, 0x40}}},
         {{0xFF302010}}},
        {"32 bits, bit fields in a 52-byte header have no alpha mask: opaque",
         {.infoSize = 52,
          .width = 1,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0xFF0000, 0xFF00, 0xFF},
          .rows = {{0x10, 0x20, 0x30, 0x00}}},
         {{0xFF302010}}},
        {"32 bits, bit fields in a 124-byte header with alpha mask 0: opaque",
         {.infoSize = 124,
          .width = 2,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0xFF0000, 0xFF00, 0xFF, 0},
          .rows = {{0x10, 0x20, 0x30, 0x00, 0x01, 0x02, 0x03, 0x80}}},
         {{0xFF302010, 0xFF030201}}},
        {"32 bits, a 56-byte header holds an alpha mask",
         {.infoSize = 56,
          .width = 1,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
          .rows = {{0x10, 0x20, 0x30, 0x40}}},
         {{0x40302010}}},
        {"a zero mask reads 0 (a zero alpha mask makes it opaque), a full mask its top byte",
         {.infoSize = 108,
          .width = 1,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0xFFFFFFFF, 0, 0xFF, 0},
          .rows = {{0x10, 0x20, 0x30, 0x40}}},
         {{0xFF400010}}},
        {"8 bits, the colours-used count shortens the palette: the rest is black",
         {.width = 4,
          .height = 1,
          .bits = 8,
          .coloursUsed = 2,
          .palette = {0x123456, 0x654321},
          .rows = {{0, 1, 2, 255}}},
         {{0xFF123456, 0xFF654321, 0xFF000000, 0xFF000000}}},
        {"RLE8: runs, literals, delta, end of line and of picture; skipped pixels stay",
         Rle8Picture(),
         {{M, Grey(6), Grey(6), M},
          {Grey(2), Grey(3), Grey(4), Grey(5)},
          {Grey(1), Grey(1), Grey(1), Grey(1)}}},
        {"RLE8: runs and literals are clipped to their row",
         {.width = 3,
          .height = 2,
          .bits = 8,
          .compression = 1,
          .coloursUsed = 16,
          .palette = Grey16(),
          .data = {10, 1, 0, 0, 0, 5, 7, 8, 9, 10, 11, 0, 0, 1}},
         {{Grey(7), Grey(8), Grey(9)}, {Grey(1), Grey(1), Grey(1)}}},
        {"RLE8: a run past the row end does not wrap into the next row",
         {.width = 3,
          .height = 2,
          .bits = 8,
          .compression = 1,
          .coloursUsed = 16,
          .palette = Grey16(),
          .data = {5, 1, 2, 2, 0, 0, 1, 3, 0, 1}},
         {{Grey(3), M, M}, {Grey(1), Grey(1), Grey(1)}}},
        {"RLE8: the last end of line ends the picture",
         {.width = 2,
          .height = 2,
          .bits = 8,
          .compression = 1,
          .coloursUsed = 16,
          .palette = Grey16(),
          .data = {2, 1, 0, 0, 2, 2, 0, 0}},
         {{Grey(2), Grey(2)}, {Grey(1), Grey(1)}}},
        {"RLE8: a delta past the top row ends the picture",
         {.width = 2,
          .height = 3,
          .bits = 8,
          .compression = 1,
          .coloursUsed = 16,
          .palette = Grey16(),
          .data = {2, 1, 0, 2, 0, 5, 9, 9}},
         {{M, M}, {M, M}, {Grey(1), Grey(1)}}},
        {"RLE4: two-colour runs and an odd literal",
         {.width = 5,
          .height = 2,
          .bits = 4,
          .compression = 2,
          .palette = Grey16(),
          .data = {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1}},
         {{Grey(3), Grey(4), Grey(5), Grey(6), Grey(7)}, {Grey(1), Grey(2), Grey(1), Grey(2), Grey(1)}}},
        {"RLE4: runs and literals are clipped to their row",
         {.width = 3,
          .height = 2,
          .bits = 4,
          .compression = 2,
          .palette = Grey16(),
          .data = {9, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1}},
         {{Grey(3), Grey(4), Grey(5)}, {Grey(1), Grey(2), Grey(1)}}},
    };
}

TEST_F(BmpTest, EveryAcceptedFormLandsAtTheTopLeft) {
    for (const FormCase& c : FormCases()) {
        // Compression 0 and 3 hold rows of a fixed size, which can be stored in either order; 1
        // and 2 are the run-length forms, tried bottom-up only.
        const bool plain = c.layout.compression == 0 || c.layout.compression == 3;
        for (bool topDown : {false, true}) {
            if (topDown && (!plain || c.layout.infoSize == 12)) continue;  // no top-down form exists
            BmpLayout layout = c.layout;
            // Only the sign changes, and it gives the row order. The image size and the expected
            // pixels still come from the unchanged case, since both orders describe the same
            // picture.
            if (topDown) layout.height = -layout.height;
            const std::string what = std::string(c.name) + (topDown ? ", top row first" : "");
            // A larger image shows whether anything spilled beside or below the picture.
            ImageBuffer* image = NewImage(c.layout.width + 2, c.layout.height + 1);
            EXPECT_EQ(Load(MakeBmp(layout), image), LoadOk) << what;
            ExpectImage(image, c.expected, what);
        }
    }
}

// A 5 x 4 24-bit picture whose every pixel names its place.
std::uint32_t PatternPixel(int x, int y) {
    // Pixel (4, 3) is 0xFF844343: red 0x80 + 4, green 0x40 + 3, blue 4 * 16 + 3. The low byte
    // alone tells all 20 places apart, so a pixel that landed in the wrong row or column shows
    // where it came from.
    return 0xFF000000u | static_cast<std::uint32_t>(0x80 + x) << 16 |
           static_cast<std::uint32_t>(0x40 + y) << 8 | static_cast<std::uint32_t>(x * 16 + y);
}
// The rows are listed top first for both orders; only the sign of the height differs, which makes
// the two results twins of one picture.
BmpLayout PatternPicture(bool topDown) {
    BmpLayout layout{.width = 5, .height = topDown ? -4 : 4, .bits = 24};
    for (int y = 0; y < 4; ++y) {
        // Sized first and written in place: GCC 12 at -O3 takes an insert of an
        // initialiser list here for a write past the end.
        std::vector<std::uint8_t> row(5 * 3);
        for (int x = 0; x < 5; ++x) {
            const std::uint32_t p = PatternPixel(x, y);
            // Writes the low byte first, so blue, green, red. The 0xFF on top is not stored: the
            // loader has to supply it for 24-bit pixels.
            for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<std::uint8_t>(p >> (8 * c));
        }
        layout.rows.push_back(row);
    }
    return layout;
}

TEST_F(BmpTest, PictureIsCutToTheImageOrFillsItsTopLeft) {
    // Width and height are cut separately, so the sizes include smaller, equal and larger ones and
    // the two mixed cases: 3 x 6 loses columns but has two rows to spare, 8 x 2 the other way
    // round.
    const int sizes[][2] = {{1, 1}, {3, 2}, {5, 4}, {8, 6}, {3, 6}, {8, 2}};
    for (bool topDown : {false, true}) {
        for (const auto& size : sizes) {
            Pixels expected;
            // The expected part is the picture's top left for both row orders. For a bottom-up
            // file and an image of two rows, those are the last two stored rows, so the loader
            // cannot simply take the first ones it meets.
            for (int y = 0; y < std::min(4, size[1]); ++y) {
                expected.emplace_back();
                for (int x = 0; x < std::min(5, size[0]); ++x) expected.back().push_back(PatternPixel(x, y));
            }
            ImageBuffer* image = NewImage(size[0], size[1]);
            const std::string what = std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                                     (topDown ? " top-down" : " bottom-up");
            EXPECT_EQ(Load(MakeBmp(PatternPicture(topDown)), image), LoadOk) << what;
            ExpectImage(image, expected, what);
        }
    }
}

TEST_F(BmpTest, TopDownAndBottomUpTwinsGiveTheSameImage) {
    ImageBuffer* bottomUp = NewImage(5, 4);
    ImageBuffer* topDown = NewImage(5, 4);
    // Fatal checks, because two images that both failed to load would still be equal.
    ASSERT_EQ(Load(MakeBmp(PatternPicture(false)), bottomUp), LoadOk);
    ASSERT_EQ(Load(MakeBmp(PatternPicture(true)), topDown), LoadOk);
    // Four rows of 32 bytes: 20 bytes of pixels and 12 of slack in each. The number follows the
    // pitch of an image 5 pixels wide and has to change with it.
    EXPECT_EQ(std::memcmp(PixelBytes(bottomUp), PixelBytes(topDown), 4 * 32), 0);
}

TEST_F(BmpTest, RunLengthPictureLargerThanTheImageIsCut) {
    // The bottom row of the 4 x 3 picture lies below a 2 x 2 image.
    ImageBuffer* image = NewImage(2, 2);
    // The decoder meets the bottom row first and must get through it to reach the two rows that
    // the image holds. The delta leaves pixel (0, 0) as it was, and the second 6 is kept while the
    // picture's last two columns are cut.
    EXPECT_EQ(Load(MakeBmp(Rle8Picture()), image), LoadOk);
    ExpectImage(image, {{M, Grey(6)}, {Grey(2), Grey(3)}});
}

// ---- Names and files ---------------------------------------------------------------

TEST_F(BmpTest, BackslashesSeparateFoldersAndCaseMatters) {
    std::filesystem::create_directories(Path("Res/sub"));
    Write(MakeBmp(PatternPicture(false)), "Res/sub/Pic.bmp");
    // The working folder belongs to the whole process. It has to be restored before TearDown
    // removes the temporary folder and before other tests run, so the checks in between are
    // EXPECT, which does not leave the test early.
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    ImageBuffer* image = NewImage(5, 4);
    EXPECT_EQ(LoadInto("Res\\sub\\pic.bmp", image), LoadFileNotFound);
    EXPECT_EQ(LoadInto("res\\sub\\Pic.bmp", image), LoadFileNotFound);
    ExpectUnchanged(image, "wrong case");
    EXPECT_EQ(LoadInto("Res\\sub\\Pic.bmp", image), LoadOk);
    std::filesystem::current_path(home);
    EXPECT_EQ(PixelRow(image, 3)[4], PatternPixel(4, 3));

    ImageBuffer* absolute = NewImage(5, 4);
    // An absolute name, with both kinds of separator in it, which must not depend on the working
    // folder.
    EXPECT_EQ(LoadInto(dir_ + "\\Res\\sub/Pic.bmp", absolute), LoadOk);
    EXPECT_EQ(PixelRow(absolute, 0)[0], PatternPixel(0, 0));
}

TEST_F(BmpTest, WhatIsNotARegularFileDoesNotOpen) {
    ASSERT_EQ(mkfifo(Path("fifo.bmp").c_str(), 0600), 0);
    std::filesystem::create_directories(Path("folder.bmp"));
    // Each of these must fail as a name that does not open, not as a malformed file, although the
    // two devices can be opened: /dev/zero would give zeros without end and /dev/null no bytes at
    // all.
    const std::string names[] = {Path("missing.bmp"), "",          Path("folder.bmp"),
                                 Path("fifo.bmp"),    "/dev/zero", "/dev/null"};
    for (const std::string& name : names) {
        ImageBuffer* image = NewImage(3, 3);
        EXPECT_EQ(LoadInto(name, image), LoadFileNotFound) << name;  // the FIFO must not block
        ExpectUnchanged(image, name);
    }
}

TEST_F(BmpTest, IllegalCalls) {
    const std::string file = Write(MakeBmp(PatternPicture(false)));
    ImageBuffer* image = NewImage(5, 4);
    // LoadBmp is called directly here because LoadInto takes a string and reads the image's
    // header, so it can pass on neither null.
    EXPECT_EQ(LoadBmp(nullptr, image), LoadIllegalCall);
    EXPECT_EQ(LoadBmp(file.c_str(), nullptr), LoadIllegalCall);

    // A name is used whole up to 1023 bytes (extra slashes pad it) and refused beyond, not cut.
    const std::string name =
        dir_ + std::string(1023 - dir_.size() - std::strlen("picture.bmp"), '/') + "picture.bmp";
    ASSERT_EQ(name.size(), 1023u);
    // One more leading slash still names the same file, so only the length can be the reason for
    // the refusal.
    EXPECT_EQ(LoadInto("/" + name, image), LoadIllegalCall);
    ExpectUnchanged(image, "1024-byte name");
    EXPECT_EQ(LoadInto(name, image), LoadOk);

    // An image whose header is not an image's.
    ImageBuffer* other = NewImage(5, 4);
    // Put back after each damage, so that each load sees exactly one wrong field, and so that
    // ExpectUnchanged and TearDown get a usable header.
    const ImageBuffer saved = *other;
    // The last two are about the pitch: 16 bytes cannot hold a row of 5 * 4 = 20, and 34 is large
    // enough but not a multiple of 4.
    const std::function<void(ImageBuffer&)> damages[] = {
        [](ImageBuffer& h) { h.headerType = 6; }, [](ImageBuffer& h) { h.bytesPerPixel = 3; },
        [](ImageBuffer& h) { h.width = 0; },      [](ImageBuffer& h) { h.height = -1; },
        [](ImageBuffer& h) { h.pitch = 16; },     [](ImageBuffer& h) { h.pitch = 34; },
    };
    for (const auto& damage : damages) {
        damage(*other);
        EXPECT_EQ(LoadBmp(file.c_str(), other), LoadIllegalCall);
        *other = saved;
    }
    ExpectUnchanged(other);
}

// ---- Malformed and truncated files -------------------------------------------------

TEST_F(BmpTest, HeaderFieldsOutOfRangeLeaveTheImageUnchanged) {
    for (const bmptest::Malformed& file : bmptest::MalformedFiles()) {
        // A new image for each file; with a shared one, a stray write by one file would be
        // reported again for those after it.
        ImageBuffer* image = NewImage(4, 4);
        EXPECT_EQ(Load(file.Make(), image), LoadFormatError) << file.name;
        ExpectUnchanged(image, file.name);
    }
}

TEST_F(BmpTest, FileCutBeforeItsFirstRowLeavesTheImageUnchanged) {
    using namespace bmptest;  // the well-formed files
    struct Cut {
        const char* name;
        Bytes (*base)();
        std::size_t firstRowBytes;  // bytes of pixel data up to the end of the first stored row
    };
    // The counts are bytes in the file, with the padding of plain rows included; for the two
    // run-length files they cover the coded bytes of the first row.
    const Cut cuts[] = {{"24 bits", Base24, 8},
                        {"8 bits", Base8, 4},
                        {"12-byte header", BaseCore8, 4},
                        {"masks after the header", BaseMasks16, 4},
                        {"124-byte header", BaseV5, 8},
                        {"RLE8", BaseRle8, 4},
                        {"RLE4", BaseRle4, 4}};
    for (const Cut& c : cuts) {
        const Bytes whole = c.base();
        // The header keeps the offset of the pixel data at byte 10, low byte first. Two of its
        // bytes are enough for files this small.
        const std::size_t offset = whole[10] | whole[11] << 8;
        // Tries each length from the empty file to one byte short of a whole first row, so the cut
        // falls in turn at every place in the headers, masks and palette.
        for (std::size_t length = 0; length < offset + c.firstRowBytes; ++length) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            ImageBuffer* image = NewImage(2, 2);
            const std::string what = std::string(c.name) + " cut to " + std::to_string(length) + " bytes";
            EXPECT_EQ(Load(cut, image), LoadFormatError) << what;
            ExpectUnchanged(image, what);
        }
        // The counterpart: the whole file loads, so the failures above come from the cut and not
        // from the file itself.
        ImageBuffer* image = NewImage(2, 2);
        EXPECT_EQ(Load(whole, image), LoadOk) << c.name;
    }
}

TEST_F(BmpTest, FileCutInItsRowsKeepsTheRowsBefore) {
    // 24 bits, 5 x 4: three whole stored rows and part of the fourth.
    for (bool topDown : {false, true}) {
        Bytes bytes = MakeBmp(PatternPicture(topDown));
        // 54 bytes of headers, three rows of 15 bytes padded to 16, and 5 bytes of the fourth, 107
        // in all. Those 5 bytes hold one complete pixel, which must still not appear: a row is
        // stored whole or not at all.
        bytes.resize(54 + 3 * 16 + 5);
        ImageBuffer* image = NewImage(5, 4);
        EXPECT_EQ(Load(bytes, image), LoadFormatError);
        Pixels expected(4);
        for (int y = 0; y < 4; ++y) {
            // The missing row is the one stored last: row 3 top-down, row 0 bottom-up.
            const bool stored = topDown ? y < 3 : y > 0;
            for (int x = 0; x < 5; ++x) expected[y].push_back(stored ? PatternPixel(x, y) : M);
        }
        ExpectImage(image, expected, topDown ? "top-down" : "bottom-up");
    }
    // Run-length data cut inside the middle row: the finished bottom row stays, the
    // half-decoded one is not stored.
    Bytes rle = MakeBmp(Rle8Picture());
    // Leaves 10 of the 22 data bytes: the bottom row, its end of line and the three literals of
    // the middle row. The run that would complete that row is gone.
    rle.resize(rle.size() - 12);
    ImageBuffer* image = NewImage(4, 3);
    EXPECT_EQ(Load(rle, image), LoadFormatError);
    ExpectImage(image, {{M, M, M, M}, {M, M, M, M}, {Grey(1), Grey(1), Grey(1), Grey(1)}});
}

TEST_F(BmpTest, HugeSizesOnASmallFileEndAtOnceKeepingTheRowsThere) {
    // 100000 x 100000 at 1 bit, top row first, with two whole rows in the file.
    BmpLayout layout{.width = 100000, .height = -100000, .bits = 1, .palette = {0x000000, 0xFFFFFF}};
    // 100000 bits are 12500 bytes, already a multiple of 4, so the rows need no padding. 0xA0
    // starts with the bits 1010 and 0x50 with 0101, which gives the first four pixels of each row.
    // The image wants four rows and the file ends after two, hence the error.
    layout.rows = {std::vector<std::uint8_t>(12500, 0xA0), std::vector<std::uint8_t>(12500, 0x50)};
    ImageBuffer* image = NewImage(4, 4);
    EXPECT_EQ(Load(MakeBmp(layout), image), LoadFormatError);
    const std::uint32_t W = 0xFFFFFFFF, K = 0xFF000000;
    ExpectImage(image, {{W, K, W, K}, {K, W, K, W}});

    // The same bottom-up: the rows in the file lie far below the image.
    layout.height = 100000;
    ImageBuffer* bottomUp = NewImage(4, 4);
    EXPECT_EQ(Load(MakeBmp(layout), bottomUp), LoadFormatError);
    ExpectUnchanged(bottomUp);

    // A height of -2^31 cannot be negated in 32 bits.
    Bytes bytes = MakeBmp(PatternPicture(true));
    // Byte 22 is the height field. The rows stay as they were, four of them stored top first, but
    // the header now promises 2147483648.
    Put32(bytes, 22, 0x80000000);
    // One row taller than the data in the file, so the load runs out of rows inside the image and
    // must report it, keeping the four it found.
    ImageBuffer* tall = NewImage(2, 5);
    EXPECT_EQ(Load(bytes, tall), LoadFormatError);
    ExpectImage(tall, {{PatternPixel(0, 0), PatternPixel(1, 0)},
                       {PatternPixel(0, 1), PatternPixel(1, 1)},
                       {PatternPixel(0, 2), PatternPixel(1, 2)},
                       {PatternPixel(0, 3), PatternPixel(1, 3)}});

    // Run-length data that ends long before its 100000 rows.
    Bytes rle = MakeBmp({.width = 100000,
                         .height = 100000,
                         .bits = 8,
                         .compression = 1,
                         .coloursUsed = 16,
                         .palette = Grey16(),
                         .data = {2, 1, 0, 0, 2, 2, 0, 0}});
    ImageBuffer* rleImage = NewImage(4, 4);
    // The two lines that the data does hold are the picture's lowest, so nothing of them reaches
    // the image.
    EXPECT_EQ(Load(rle, rleImage), LoadFormatError);
    ExpectUnchanged(rleImage);
}

// On Linux ru_maxrss is in KiB and is the highest value the process has reached, not its present
// use. The difference between two calls is therefore how far that peak rose in between.
long MaxResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(BmpTest, HugeSparseFileReadsOnlyTheRowsTheImageHolds) {
    // 16384 x 32768 at 32 bits: 2 GiB of pixel data, nearly all of it a hole in the file.
    Bytes header = MakeBmp({.width = 16384, .height = 32768, .bits = 32});
    const std::string file = Write(header);
    // The product is 2^31, one more than a 32-bit int holds; starting from off_t makes the whole
    // multiplication 64 bits wide.
    const off_t pixelBytes = off_t{16384} * 4 * 32768;
    // truncate lengthens the file without writing to it: the added part reads as zeros and takes
    // up hardly any disk space.
    ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(header.size()) + pixelBytes), 0);
    // The top row (stored last) gets one visible pixel.
    const int fd = open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::uint8_t pixel[4] = {0x10, 0x20, 0x30, 0x40};
    // The last 16384 * 4 = 65536 bytes are the top row, so this is the picture's pixel (0, 0). It
    // proves that the loader seeks to the right place, which zeros alone would not show.
    ASSERT_EQ(pwrite(fd, pixel, 4, static_cast<off_t>(header.size()) + pixelBytes - 16384 * 4), 4);
    close(fd);

    const long before = MaxResidentKiB();
    ImageBuffer* image = NewImage(8, 8);
    EXPECT_EQ(LoadInto(file, image), LoadOk);
    // The limit is 64 MiB, against 2 GiB of pixel data.
    EXPECT_LT(MaxResidentKiB() - before, 64 * 1024) << "the loader took memory by the file's size";
    // The hole reads as zero bytes, and 32-bit pixels keep their fourth byte, so the pixels are 0
    // and not opaque black. MaskColour here would mean that the row was not loaded.
    Pixels expected(8, std::vector<std::uint32_t>(8, 0));
    expected[0][0] = 0x40302010;
    ExpectImage(image, expected);
}

}  // namespace
