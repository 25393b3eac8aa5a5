// The two animations that hold up the main loop: the quarter turn of a pressed block,
// drawn by turning and shrinking a capture of its square, and the intro, which blends
// the intro picture in over about two seconds.
#include "game/Layout.h"
#include "game/PuzzleGame.h"
#include "gfx/RotoZoom.h"

namespace {

// The captured square is the block's highlight, 76 x 76 about the turn centre.
constexpr int CaptureBefore = layout::HighlightBeforeCentre;
constexpr int CaptureSpan = layout::HighlightSpan;  // second corner relative to the first
constexpr float LastTurnAngle = 95.0f;
constexpr float TurnScale = 0.7f;
constexpr int TurnFrameMs = 6;

constexpr int IntroFrames = 100;
constexpr int IntroFrameMs = 20;
constexpr int IntroX = 5, IntroY = 28;
constexpr std::uint32_t PlayBackgroundColour = layout::HighlightColour;

}  // namespace

void PuzzleGame::AnimateTurn(int button) {
    const int left = hoverCenterX - CaptureBefore;
    const int top = hoverCenterY - CaptureBefore;
    // The work page still shows this pass's drawing: the block before the turn.
    platform::Capture(captureImage, left, top, CaptureSpan, CaptureSpan);
    // Clear and page copy then touch the square alone; the blitter ignores the view.
    platform::SetView(left, top, left + CaptureSpan, top + CaptureSpan);
    for (float angle = 0.0f; angle <= LastTurnAngle; angle += 1.0f) {
        platform::Clear();
        // The left button turns anticlockwise, like the numbers; its first angle is -0.
        RotoZoomPut(nullptr, captureImage, hoverCenterX, hoverCenterY,
                    button == platform::ButtonLeft ? -angle : angle, TurnScale);
        platform::PageCopy();
        platform::Sleep(TurnFrameMs);
    }
    // The platform limits the view to the screen, so this is the whole window again.
    platform::SetView(0, 0, layout::WindowWidth, layout::WindowHeight);
}

void PuzzleGame::PlayIntro() {
    // Each frame blends over the last, so the picture builds up; the first two draw nothing.
    for (int i = 1; i <= IntroFrames; ++i) {
        platform::BlendBlit(nullptr, IntroX, IntroY, emblemImage, i / 3);
        platform::Sleep(IntroFrameMs);
        platform::PageCopy();
    }
    platform::SetBackgroundColour(PlayBackgroundColour);
    platform::Clear();
}
