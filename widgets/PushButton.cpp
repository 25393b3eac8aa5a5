// The push button: its two faces rendered into its own image, the per-frame paint with
// the start of a press, and the end of a press with the click in the event handler.
#include "widgets/PushButton.h"

#include "widgets/WidgetMath.h"

namespace {

using widgets::GlyphHeight, widgets::GlyphWidth, widgets::Shifted, widgets::TextLength, widgets::ToInt,
    widgets::WithAlpha;

constexpr int PressedCaptionShift = 2;
constexpr int FullAlpha = 255;

}  // namespace

PushButton::PushButton(int x, int y, int width, int height, const char* caption, std::uint32_t faceColour,
                       std::uint32_t captionColour, std::uint8_t captionAlpha, std::uint8_t hideBacking)
    : x(x),
      y(y),
      width(width),
      height(height),
      caption(caption),
      captionLength(TextLength(caption)),
      faceColour(faceColour),
      captionColour(captionColour),
      captionAlpha(captionAlpha),
      hideBacking(hideBacking) {
    if (width != 0 && height != 0) {
        faceImage = platform::CreateImage(width, height);
        RenderNormal();
    }
}

PushButton::~PushButton() { platform::DestroyImage(faceImage); }

void PushButton::CaptionOrigin(int& captionX, int& captionY) const {
    // Centred in whole glyphs; the divisions truncate toward zero, also for a caption
    // wider than the face.
    captionX =
        ToInt((static_cast<long long>(width) - GlyphWidth * static_cast<long long>(captionLength)) / 2);
    captionY = ToInt((static_cast<long long>(height) - GlyphHeight) / 2);
}

void PushButton::RenderNormal() {
    if (faceImage == nullptr) return;
    const int step = FullAlpha / height;  // a face taller than 255 rows has step 0
    const int right = width - 1;
    // Row 0 is transparent and each row below is a step stronger: r * step <= 255.
    for (int row = 0; row < height; ++row) {
        platform::DrawLine(faceImage, 0, row, right, row,
                           WithAlpha(faceColour, static_cast<std::uint32_t>(row * step)));
    }
    int captionX = 0, captionY = 0;
    CaptionOrigin(captionX, captionY);
    platform::DrawText(faceImage, captionX, captionY, caption, WithAlpha(captionColour, captionAlpha));
}

void PushButton::RenderPressed() {
    if (faceImage == nullptr) return;
    const int step = FullAlpha / height;
    const int right = width - 1;
    // Row 0 keeps the normal face's transparent row; from row 1 the gradient fades
    // downwards from opaque: (r - 1) * step < 255.
    for (int row = 1; row < height; ++row) {
        platform::DrawLine(faceImage, 0, row, right, row,
                           WithAlpha(faceColour, static_cast<std::uint32_t>(FullAlpha - (row - 1) * step)));
    }
    int captionX = 0, captionY = 0;
    CaptionOrigin(captionX, captionY);
    platform::DrawText(faceImage, captionX + PressedCaptionShift, captionY + PressedCaptionShift, caption,
                       WithAlpha(captionColour, captionAlpha));
}

void PushButton::Draw(const platform::InputEvent& event) {
    if (hideBacking == 0) {
        // One column wider on both sides and one row taller than the face.
        platform::FillBox(nullptr, Shifted(x, -1), y, Shifted(x, width), Shifted(y, height), backingColour);
    }
    if (faceImage != nullptr) platform::AlphaBlit(nullptr, x, y, faceImage);
    // The pressed face is rendered after this frame's blit and shows from the next frame.
    if (event.type == platform::EventButtonPress && PointerInside()) {
        if (pressed == 0) RenderPressed();
        pressed = 1;
    }
}

int PushButton::HandleEvent(const platform::InputEvent& event) {
    if (event.type == platform::EventMouseMove) {
        mouseX = event.x;
        mouseY = event.y;
        return 0;
    }
    if (event.type == platform::EventButtonRelease && pressed == 1) {
        // A release carries no position: it happens where the last move left the pointer.
        RenderNormal();
        pressed = 0;
        return PointerInside() ? 1 : 0;
    }
    return 0;
}

void PushButton::Resize(int newWidth, int newHeight) {
    if (newWidth == 0 || newHeight == 0) return;
    platform::DestroyImage(faceImage);
    faceImage = platform::CreateImage(newWidth, newHeight);
    width = newWidth;
    height = newHeight;
    platform::Clear();
    RenderNormal();
}

bool PushButton::PointerInside() const {
    // Every edge is inclusive: the column x + width and the row y + height count.
    const long long mx = mouseX;
    const long long my = mouseY;
    return mx >= x && mx <= static_cast<long long>(x) + width && my >= y &&
           my <= static_cast<long long>(y) + height;
}

void PushButton::SetCaptionColour(std::uint32_t colour) {
    captionColour = colour;
    RenderNormal();
}

void PushButton::SetBackingColour(std::uint32_t colour) {
    backingColour = colour;
    RenderNormal();
}

void PushButton::SetFaceColour(std::uint32_t colour) {
    faceColour = colour;
    RenderNormal();
}

void PushButton::SetCaption(const char* newCaption) {
    caption = newCaption;
    captionLength = TextLength(newCaption);
    RenderNormal();
}

void PushButton::SetPosition(int newX, int newY) {
    x = newX;
    y = newY;
    RenderNormal();
}
