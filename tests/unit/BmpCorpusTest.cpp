// Replays the BMP fuzz target's corpus through LoadBmp: the seeds, and every input the
// fuzzer ever failed on (kept there as crash-*.bmp, so each stays a regression test).
// Each file goes into images of several sizes; the header and the row slack must stay,
// forms must load (status 0), malformed and cut files must fail (status 3).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"

#ifndef TUMBLIX_BMP_CORPUS_DIR
#error "TUMBLIX_BMP_CORPUS_DIR must name the folder of the BMP seed corpus"
#endif

namespace {

using namespace platform;

int ExpectedStatus(const std::string& name) {
    if (name.starts_with("form-")) return LoadOk;
    if (name.starts_with("bad-") || name.starts_with("cut-")) return LoadFormatError;
    return -1;  // a found input: only safety is asked of it
}

TEST(BmpCorpus, EveryFileLoadsSafelyIntoImagesOfSeveralSizes) {
    HeadlessBackend backend;
    OpenScreen(16, 16);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TUMBLIX_BMP_CORPUS_DIR)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 100u) << "the corpus at " << TUMBLIX_BMP_CORPUS_DIR << " is missing";

    const int sizes[][2] = {{1, 1}, {3, 2}, {5, 7}, {16, 3}, {67, 5}};
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        for (const auto& size : sizes) {
            ImageBuffer* image = CreateImage(size[0], size[1]);
            ASSERT_NE(image, nullptr);
            ImageBuffer before;
            std::memcpy(&before, image, sizeof before);
            const int status = LoadBmp(file.c_str(), image);
            const std::string what =
                name + " into " + std::to_string(size[0]) + "x" + std::to_string(size[1]);
            if (ExpectedStatus(name) >= 0) {
                EXPECT_EQ(status, ExpectedStatus(name)) << what;
            } else {
                EXPECT_TRUE(status == LoadOk || status == LoadFormatError) << what << ": status " << status;
            }
            EXPECT_EQ(std::memcmp(&before, image, sizeof before), 0) << what << ": the header changed";
            for (int y = 0; y < image->height; ++y) {
                const std::uint32_t* row = PixelRow(image, y);
                for (int x = image->width; x < image->pitch / 4; ++x) {
                    ASSERT_EQ(row[x], MaskColour) << what << ": the slack of row " << y << " changed";
                }
            }
            DestroyImage(image);
        }
    }
}

}  // namespace
