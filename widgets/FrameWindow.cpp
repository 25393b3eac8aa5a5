// The frame window: opening the screen, rendering the decorations into the frame's three
// images, painting them each frame, and the pointer, drag, hover and close handling.
#include "widgets/FrameWindow.h"

#include "widgets/WidgetMath.h"

namespace {

using widgets::GlyphWidth, widgets::Shifted, widgets::TextLength, widgets::ToInt, widgets::WithAlpha;

// Title bar rows 0..TitleBarRows-1 carry the gradient; the body starts below them.
constexpr int TitleBarRows = 27;
constexpr int GradientRows = 28;  // one more than the bar: the body's fill replaces the last
constexpr int AlphaStepPerRow = 9;
constexpr int BorderThickness = 4;
constexpr std::uint32_t OpaqueAlpha = 0xFF;
constexpr std::uint32_t TitlePlateAlpha = 0x28;

// The close box: its outline's columns as insets from the frame's width, and its rows.
// Render draws the outline, Draw the hover outline in the same place; the close zone of
// HitTest starts at its left column, shares its rows and reaches the width itself, and
// the zone beside it ends one column short of its left. The "x" stands inside the outline.
constexpr int CloseBoxLeftInset = 29;
constexpr int CloseBoxRightInset = 3;
constexpr int CloseBoxTop = 1;
constexpr int CloseBoxBottom = 20;
constexpr int CloseMarkInset = 18;
constexpr int CloseMarkTop = 6;

// The platform's boxes take their corners in either order; a band whose last row or
// column comes before its first is empty here and paints nothing.
void FillBand(platform::ImageBuffer* target, int x1, int y1, int x2, int y2, std::uint32_t colour) {
    if (x2 < x1 || y2 < y1) return;
    platform::FillBox(target, x1, y1, x2, y2, colour);
}

void DrawCloseBoxOutline(platform::ImageBuffer* target, int width, std::uint32_t colour) {
    platform::DrawBox(target, Shifted(width, -CloseBoxLeftInset), CloseBoxTop,
                      Shifted(width, -CloseBoxRightInset), CloseBoxBottom, colour);
}

}  // namespace

FrameWindow::FrameWindow(int x, int y, int width, int height, const char* title, std::uint32_t titleBarColour,
                         std::uint32_t titleColour)
    : windowX(x),
      windowY(y),
      width(width),
      height(height),
      title(title),
      titleLength(TextLength(title)),
      titleBarColour(titleBarColour),
      titleColour(titleColour) {
    OpenScreen();
}

FrameWindow::~FrameWindow() {
    platform::DestroyImage(frameImage);
    platform::DestroyImage(sideBorderImage);
    platform::DestroyImage(bottomBorderImage);
}

void FrameWindow::OpenScreen() {
    if (width == 0 || height == 0) return;
    platform::OpenScreen(width, height);
    platform::SetWorkPage(1);
    // The test is on the sum: a position adding up to 0 keeps the platform's centred window.
    if (static_cast<long long>(windowX) + windowY != 0) platform::SetWindowPosition(windowX, windowY);

    platform::DestroyImage(frameImage);
    platform::DestroyImage(sideBorderImage);
    platform::DestroyImage(bottomBorderImage);
    frameImage = platform::CreateImage(width, height);
    sideBorderImage = platform::CreateImage(BorderThickness, height);
    bottomBorderImage = platform::CreateImage(Shifted(width, -2 * BorderThickness), BorderThickness);
    Render();
}

void FrameWindow::Resize(int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
    OpenScreen();
}

void FrameWindow::Render() {
    const int titleLeft =
        ToInt((static_cast<long long>(width) - GlyphWidth * static_cast<long long>(titleLength)) / 2);
    const int titleRight =
        ToInt(static_cast<long long>(titleLeft) + GlyphWidth * static_cast<long long>(titleLength));

    if (frameImage != nullptr) {
        for (int row = 0; row < GradientRows; ++row) {
            const auto alpha = static_cast<std::uint32_t>(AlphaStepPerRow * row);
            platform::DrawLine(frameImage, 0, row, Shifted(width, -1), row, WithAlpha(titleBarColour, alpha));
        }
        FillBand(frameImage, 0, TitleBarRows, Shifted(width, -1), Shifted(height, -1), frameColour);
        if (hideCloseBox == 0) {
            DrawCloseBoxOutline(frameImage, width, WithAlpha(closeBoxColour, OpaqueAlpha));
            platform::DrawText(frameImage, Shifted(width, -CloseMarkInset), CloseMarkTop, "x",
                               WithAlpha(closeMarkColour, OpaqueAlpha));
        }
        if (hideTitlePlate == 0) {
            // Written over the gradient, not blended with it, so the plate is evenly translucent.
            platform::FillBox(frameImage, Shifted(titleLeft, -2), 6, titleRight, 21,
                              WithAlpha(titlePlateColour, TitlePlateAlpha));
        }
        if (hideTitle == 0) {
            platform::DrawText(frameImage, titleLeft, 10, title, WithAlpha(titleColour, OpaqueAlpha));
        }
    }
    const std::uint32_t border = WithAlpha(titleBarColour, OpaqueAlpha);
    if (bottomBorderImage != nullptr) {
        platform::FillBox(bottomBorderImage, 0, 0, bottomBorderImage->width - 1,
                          bottomBorderImage->height - 1, border);
    }
    if (sideBorderImage != nullptr) {
        platform::FillBox(sideBorderImage, 0, 0, sideBorderImage->width - 1, sideBorderImage->height - 1,
                          border);
    }
}

void FrameWindow::Draw() {
    const int right = Shifted(width, -1);
    const int bottom = Shifted(height, -1);
    // Backing boxes: the images are translucent, so they are blended over a known colour.
    FillBand(nullptr, 0, 0, right, TitleBarRows - 1, frameColour);
    FillBand(nullptr, 0, TitleBarRows, BorderThickness - 1, bottom, frameColour);
    FillBand(nullptr, Shifted(width, -BorderThickness), TitleBarRows, right, bottom, frameColour);
    FillBand(nullptr, 0, Shifted(height, -BorderThickness), right, bottom, frameColour);

    if (frameImage != nullptr) platform::AlphaBlit(nullptr, 0, 0, frameImage);
    if (bottomBorderImage != nullptr) {
        platform::AlphaBlit(nullptr, BorderThickness, Shifted(height, -BorderThickness), bottomBorderImage);
    }
    if (sideBorderImage != nullptr) {
        // One image for both sides; its last rows fall below the screen and are clipped.
        platform::AlphaBlit(nullptr, Shifted(width, -BorderThickness), TitleBarRows, sideBorderImage);
        platform::AlphaBlit(nullptr, 0, TitleBarRows, sideBorderImage);
    }
    if (closeHovered == 1) DrawCloseBoxOutline(nullptr, width, closeHoverColour);
}

int FrameWindow::HitTest() const {
    const long long mx = mouseX;
    const long long my = mouseY;
    const long long w = width;
    if (mx >= 0 && mx <= w - 55 && my >= 1 && my <= 30) return HitTitleBar;
    if (mx >= w - CloseBoxLeftInset && mx <= w && my >= CloseBoxTop && my <= CloseBoxBottom) {
        return HitCloseBox;
    }
    if (mx >= w - 55 && mx <= w - CloseBoxLeftInset - 1 && my >= CloseBoxTop && my <= CloseBoxBottom) {
        return HitBesideClose;
    }
    return HitNone;
}

void FrameWindow::HandleEvent(const platform::InputEvent& event) {
    switch (event.type) {
        case platform::EventButtonPress: {
            // A press carries no position: it happens where the last move left the pointer.
            const int hit = HitTest();
            if (hit == HitTitleBar || hit == HitBesideClose) dragging = 1;
            if (hit == HitCloseBox) platform::Exit(0);
            break;
        }
        case platform::EventMouseMove:
            mouseX = event.x;
            mouseY = event.y;
            if (dragging == 1) {
                // dx, dy are desktop movement and moving the window makes no move events, so
                // the window follows the pointer step by step.
                platform::GetWindowPosition(dragWindowX, dragWindowY);
                platform::SetWindowPosition(Shifted(dragWindowX, event.dx), Shifted(dragWindowY, event.dy));
            }
            // Below the title bar the hover keeps its state, so the outline stays on a move
            // from the close box straight down into the body.
            if (mouseY >= 1 && mouseY <= 30) closeHovered = HitTest() == HitCloseBox ? 1 : 0;
            break;
        case platform::EventPointerLeft:
            closeHovered = 0;
            break;
        case platform::EventButtonRelease:
            dragging = 0;
            break;
        default:
            break;
    }
}

void FrameWindow::SetTitleBarColour(std::uint32_t colour) {
    titleBarColour = colour;
    Render();
}

void FrameWindow::SetTitleColour(std::uint32_t colour) {
    titleColour = colour;
    Render();
}

void FrameWindow::SetTitlePlateColour(std::uint32_t colour) {
    titlePlateColour = colour;
    Render();
}

void FrameWindow::SetFrameColour(std::uint32_t colour) {
    frameColour = colour;
    Render();
}

void FrameWindow::SetCloseHoverColour(std::uint32_t colour) {
    closeHoverColour = colour;
    Render();
}

void FrameWindow::SetCloseBoxColour(std::uint32_t colour) {
    closeBoxColour = colour;
    Render();
}

void FrameWindow::SetCloseMarkColour(std::uint32_t colour) {
    closeMarkColour = colour;
    Render();
}

void FrameWindow::SetHideCloseBox(std::uint8_t hide) {
    hideCloseBox = hide;
    Render();
}

void FrameWindow::SetHideTitle(std::uint8_t hide) {
    hideTitle = hide;
    Render();
}

void FrameWindow::SetHideTitlePlate(std::uint8_t hide) {
    hideTitlePlate = hide;
    Render();
}

void FrameWindow::SetTitle(const char* newTitle) {
    title = newTitle;
    titleLength = TextLength(newTitle);
    Render();
}
