// The game's start-up, its main loop and its end: one frame per pass, at most one input
// event per pass handed to the frame window, the button and the board.
#include "game/PuzzleGame.h"

#include "game/Layout.h"

namespace {

constexpr const char* Title = "Tumblix";
constexpr std::uint32_t TitleBarColour = 0x00FF0000;
constexpr std::uint32_t TitleColour = 0x00000000;
constexpr std::uint32_t TitlePlateColour = 0x00FF0000;

constexpr int ButtonX = 95, ButtonY = 260, ButtonWidth = 50, ButtonHeight = 17;
constexpr std::uint32_t ButtonFaceColour = 0x00FF0000;
constexpr std::uint32_t ButtonCaptionColour = 0x00000000;
constexpr std::uint8_t ButtonCaptionAlpha = 255;
constexpr const char* PlayingCaption = "Reset";
constexpr const char* WonCaption = "New";

constexpr int CaptureSize = 90;
static_assert(CaptureSize > layout::HighlightSpan, "room for the capture of a block's highlight");
constexpr int EmblemWidth = 230, EmblemHeight = 257;
constexpr int VictorySize = 199;

constexpr int PassSleepMs = 1;

}  // namespace

PuzzleGame::PuzzleGame() {
    for (int k = 1; k <= 16; ++k) cells[static_cast<std::size_t>(k - 1)] = k;

    // The frame opens the screen; no image can exist before it.
    frameWindow = std::make_unique<FrameWindow>(0, 0, layout::WindowWidth, layout::WindowHeight, Title,
                                                TitleBarColour, TitleColour);
    resetButton = std::make_unique<PushButton>(ButtonX, ButtonY, ButtonWidth, ButtonHeight, PlayingCaption,
                                               ButtonFaceColour, ButtonCaptionColour, ButtonCaptionAlpha, 0);
    platform::SeedRandom(platform::Now());  // whole seconds: two starts in one second deal alike
    frameWindow->SetTitlePlateColour(TitlePlateColour);

    captureImage = platform::CreateImage(CaptureSize, CaptureSize);
    tileImage = platform::CreateImage(layout::TileSize, layout::TileSize);
    emblemImage = platform::CreateImage(EmblemWidth, EmblemHeight);
    victoryImage = platform::CreateImage(VictorySize, VictorySize);
    // A picture that does not load leaves its image magenta, and the game runs on.
    platform::LoadBmp("Res\\bg.bmp", tileImage);
    platform::LoadBmp("Res\\emblem.bmp", emblemImage);
    platform::LoadBmp("Res\\Victory.bmp", victoryImage);

    Shuffle();
    frameWindow->Draw();  // the intro blends over the frame
    PlayIntro();
    RunMainLoop();
}

PuzzleGame::~PuzzleGame() {
    platform::DestroyImage(captureImage);
    platform::DestroyImage(tileImage);
    platform::DestroyImage(emblemImage);
    platform::DestroyImage(victoryImage);
}

void PuzzleGame::RunMainLoop() {
    for (;;) {
        platform::Clear();
        DrawBackground();
        frameWindow->Draw();
        resetButton->Draw(lastEvent);  // may start a press from the event kept from before
        DrawBoardArea();               // also finds the hovered block for this pass's event
        DrawNumbers();

        if (platform::PollEvent(lastEvent)) {
            frameWindow->HandleEvent(lastEvent);  // a press on the close box ends the process here
            if (resetButton->HandleEvent(lastEvent) == 1) {
                if (won == 0) {
                    ResetToStart();
                } else {
                    Shuffle();  // from the solved board
                    resetButton->SetCaption(PlayingCaption);
                    won = 0;
                }
            }
            // A press carries no position: it acts on the block this pass found under the pointer.
            if (lastEvent.type == platform::EventButtonPress && won == 0 && hoverBlock != 0) {
                const int button = lastEvent.x;
                TurnBlock(cells, hoverBlock, button);
                AnimateTurn(button);
                won = CheckSolved();
                if (won == 1) resetButton->SetCaption(WonCaption);
            }
        }

        platform::PageCopy();
        platform::Sleep(PassSleepMs);
        if (platform::KeyDown(platform::ScanCodeEscape)) return;
    }
}
