// The game's own window frame: it opens the screen, draws a graded title bar with the
// title on a translucent plate, a close box and a border, lets the player drag the
// desktop window by its title bar, and keeps the pointer position for the board.
//
// Events (a press carries no position: it happens where the last move left the pointer):
//   event            state before   effect
//   press (any)      pointer on the title bar or beside the close box: dragging = 1
//   press (any)      pointer on the close box: the process ends with status 0
//   move             dragging       the desktop window moves by the event's (dx, dy)
//   move, y 1..30    -              closeHovered = pointer on the close box
//   move, other y    -              closeHovered kept (the outline stays)
//   pointer left     -              closeHovered = 0 (a drag goes on)
//   release (any)    dragging       dragging = 0
//   double click     -              nothing
#pragma once

#include <cstdint>

#include "platform/core/Platform.h"

// HitTest codes.
constexpr int HitNone = 0;
constexpr int HitTitleBar = 100;
constexpr int HitCloseBox = 101;
constexpr int HitBesideClose = 102;  // drags like the title bar

class FrameWindow {
public:
    // Stores the arguments, measures the title (referred to, not copied) and opens the screen.
    FrameWindow(int x, int y, int width, int height, const char* title, std::uint32_t titleBarColour,
                std::uint32_t titleColour);
    ~FrameWindow();
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;

    // Opens the screen at the frame's size, selects page 1 for drawing, creates the three
    // images and renders them. Width or height 0: nothing at all.
    void OpenScreen();
    void Resize(int newWidth, int newHeight);
    void Render();
    // Backing boxes and the three images onto the work page; the hover outline if hovered.
    void Draw();
    int HitTest() const;
    // Pointer, drag and hover state; a press on the close box ends the process with 0.
    void HandleEvent(const platform::InputEvent& event);

    void SetTitleBarColour(std::uint32_t colour);
    void SetTitleColour(std::uint32_t colour);
    void SetTitlePlateColour(std::uint32_t colour);
    void SetFrameColour(std::uint32_t colour);
    void SetCloseHoverColour(std::uint32_t colour);
    void SetCloseBoxColour(std::uint32_t colour);
    void SetCloseMarkColour(std::uint32_t colour);
    void SetHideCloseBox(std::uint8_t hide);
    void SetHideTitle(std::uint8_t hide);
    void SetHideTitlePlate(std::uint8_t hide);
    void SetTitle(const char* newTitle);

    int windowX, windowY;
    int width, height;
    const char* title;
    int titleLength;
    std::uint32_t frameColour = 0x00E0E0E0;
    std::uint32_t titleBarColour;
    std::uint32_t titleColour;
    std::uint32_t titlePlateColour = 0x00000000;
    std::uint32_t closeMarkColour = 0x00FF0000;
    std::uint32_t closeHoverColour = 0x00FFFFFF;
    std::uint32_t closeBoxColour = 0x00000000;
    platform::ImageBuffer* frameImage = nullptr;
    platform::ImageBuffer* bottomBorderImage = nullptr;
    platform::ImageBuffer* sideBorderImage = nullptr;
    int mouseX = 0, mouseY = 0;
    int dragWindowX = 0, dragWindowY = 0;
    std::uint8_t dragging = 0;
    std::uint8_t hideTitlePlate = 0;
    std::uint8_t hideTitle = 0;
    std::uint8_t hideCloseBox = 0;
    std::uint8_t closeHovered = 0;
};
