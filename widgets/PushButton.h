// A push button with a caption: a normal face graded towards the bottom, a pressed face
// graded the other way with the caption shifted by two pixels, a light backing box, and
// a click when a press that began inside ends with the pointer inside.
//
// Press and release events carry no position; they happen at the pointer position that
// the last move left. Draw sees the main loop's last event again in every pass until a
// new one is taken, so it starts a press; HandleEvent ends it:
//   released --Draw sees a press (type 5) inside--> pressed   (renders the pressed face)
//   pressed  --HandleEvent gets any release------> released  (renders the normal face;
//                                                             click if the pointer is inside)
// One pass = Draw(last event), then at most one new event into HandleEvent:
//   pass  event taken      Draw does                  after the pass
//   1     move inside      -                          released, normal face
//   2     press (any)      -                          released (the press is not seen yet)
//   3     none             sees the press: renders    pressed, pressed face
//                          the pressed face
//   4     none             blits the pressed face     pressed
//   5     release (any)    blits the pressed face     released, normal face, click 1
// A release taken in pass 3 still clicks; the pressed face then never reaches the screen.
// A release after the pointer moved out ends the press without a click, and a press that
// began outside starts none. A double click (type 7) starts no press. Setters render the
// normal face in either state and leave `pressed` alone.
#pragma once

#include <cstdint>

#include "platform/core/Platform.h"

class PushButton {
public:
    // The caption is referred to, not copied.
    PushButton(int x, int y, int width, int height, const char* caption, std::uint32_t faceColour,
               std::uint32_t captionColour, std::uint8_t captionAlpha, std::uint8_t hideBacking);
    ~PushButton();
    PushButton(const PushButton&) = delete;
    PushButton& operator=(const PushButton&) = delete;

    void RenderNormal();
    void RenderPressed();
    // Backing box and face onto the work page, then the start of a press from `event`
    // (the last event the main loop took, seen again in every pass until a new one).
    void Draw(const platform::InputEvent& event);
    // Stores the pointer, ends a press; 1 for a click, else 0.
    int HandleEvent(const platform::InputEvent& event);
    void Resize(int newWidth, int newHeight);
    std::uint32_t IsPressed() const { return pressed; }

    void SetCaptionColour(std::uint32_t colour);
    void SetBackingColour(std::uint32_t colour);
    void SetFaceColour(std::uint32_t colour);
    void SetCaption(const char* newCaption);
    void SetPosition(int newX, int newY);

    // The inclusive inside test: x <= mouseX <= x + width and y <= mouseY <= y + height.
    bool PointerInside() const;

    int x, y;
    int width, height;
    const char* caption;
    int captionLength;
    std::uint32_t faceColour;
    std::uint32_t captionColour;
    std::uint8_t captionAlpha;
    std::uint8_t hideBacking;
    std::uint32_t backingColour = 0x00F0F0F0;
    platform::ImageBuffer* faceImage = nullptr;
    int mouseX = 0, mouseY = 0;
    std::uint32_t pressed = 0;

private:
    // Top-left corner of the normal caption in the face, centred in whole glyphs.
    void CaptionOrigin(int& captionX, int& captionY) const;
};
