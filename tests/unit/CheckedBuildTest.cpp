// The checked build stops a caller that breaks the platform's narrowed contract, at the
// place it breaks it: a write through a screen pointer kept past its use, an image written
// without a change note, and a program whose passes change without input while the idle
// wait would keep its page up. Each case also runs the well-behaved form, which goes on.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/core/CheckedPass.h"
#include "platform/core/Platform.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

using namespace platform;

constexpr int Width = 40, Height = 30;

class CheckedBuild : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::CheckedBuild) GTEST_SKIP() << "not a checked build (TUMBLIX_CHECKED)";
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    }
};

void OpenPage() {
    OpenScreen(Width, Height);
    SetWorkPage(1);
}

TEST_F(CheckedBuild, StopsAWriteThroughAPointerKeptPastItsUse) {
    const auto session = [](bool keptPastUse) {
        HeadlessBackend backend;
        OpenPage();
        std::uint32_t* page = ScreenPointer();
        page[5] = 0xFF112233;  // within its use: drawing like any other
        FillBox(nullptr, 0, 0, 3, 3, 0xFF445566);
        page[6] = 0xFF112233;  // drawing does not end the use
        PageCopy();            // this does
        if (!keptPastUse) page = ScreenPointer();
        page[7] = 0xFF778899;
        PageCopy();
    };
    session(false);
    EXPECT_DEATH(session(true), "written outside the platform's own drawing and a screen pointer's use");
}

TEST_F(CheckedBuild, StopsAnImageWrittenWithoutAChangeNote) {
    const auto session = [](bool noted) {
        HeadlessBackend backend;
        OpenPage();
        ImageBuffer* image = CreateImage(4, 4);
        AlphaBlit(nullptr, 0, 0, image);
        PageCopy();
        std::uint8_t* rows = noted ? ImagePixelsForWriting(image) : PixelBytes(image);
        reinterpret_cast<std::uint32_t*>(rows)[0] = 0xFF00FF00;
        AlphaBlit(nullptr, 0, 0, image);
        PageCopy();
        DestroyImage(image);
    };
    session(true);
    EXPECT_DEATH(session(false), "changed without a change note");
}

// A pass that draws from a count of its own, bumped every pass without an event: the wait
// would keep the first page up, where a plain loop shows the count going on.
TEST_F(CheckedBuild, StopsAnIdleWaitThatWouldKeepUpAStalePage) {
    const auto session = [](bool bumpsWithoutInput) {
        HeadlessBackend backend;
        backend.SetIdleWait(true);
        OpenPage();
        backend.AtSleptMs(50, [] {});
        int count = 0;
        while (backend.SleptMilliseconds() < 50) {
            Clear();
            FillBox(nullptr, count % Width, 0, count % Width, 3, 0xFFFFFFFF);
            InputEvent event;
            PollEvent(event);
            if (bumpsWithoutInput) ++count;
            PageCopy();
            Sleep(1);
        }
    };
    session(false);
    EXPECT_DEATH(session(true), "the idle wait would have kept up a page");
}

}  // namespace
