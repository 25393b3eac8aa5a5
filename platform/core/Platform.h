// The graphics and input platform: everything the game, the widgets and the blitter
// use from the outside world. This is the only platform header they include.
//
// The screen has two pages of 32-bit pixels. Drawing goes to the work page (or to an
// image given as the first argument); the window shows the visible page, which changes
// only by PageCopy. Colours are 0xAARRGGBB and are stored as given, alpha byte
// included, by every operation except the two blits. Rectangles include both corners.
//
// While a view is set, coordinates of drawing on the screen are relative to the
// view's top-left corner and drawing is clipped to the view; drawing into an image is
// clipped to the image only.
//
// What this platform asks of its callers beyond the bare rules, so that it may draw only
// what changed and sleep while nothing does. Each is held to in the checked build
// (TUMBLIX_CHECKED), which stops a caller that breaks it where it breaks it:
//  - A screen pointer is used only until the caller's next platform call other than
//    drawing and the screen queries (ScreenPointer); the address itself stays the same.
//  - An image's rows are written by the caller's own code only through the address
//    ImagePixelsForWriting hands out, and only until the next platform call.
//  - A main-loop pass draws as a function of the program's state and the platform's
//    answers, and that state changes only through the events the program takes and the
//    answers that carry news (Sleep).
//  - Through Xwayland, the window's position is read with a button held only to move the
//    window: that read hands the drag to the compositor (GetWindowPosition).
// And where it does more than the bare rules: a move queued behind a move not yet taken
// merges into it (PollEvent).
#pragma once

#include <cstdint>

#include "platform/core/ImageBuffer.h"

namespace platform {

// ---- Input events --------------------------------------------------------------

enum EventType : std::int32_t {
    EventNone = 0,
    EventKeyDown = 2,          // x = key scan code
    EventKeyUp = 3,            // x = key scan code
    EventMouseMove = 4,        // x, y in the window; dx, dy desktop movement since the previous move
    EventButtonPress = 5,      // x = button
    EventButtonRelease = 6,    // x = button
    EventDoubleClick = 7,      // a press 249 ms or less after the previous press; x = button
    EventWheel = 8,            // y = +1 away from the user, -1 towards
    EventPointerEntered = 9,
    EventPointerLeft = 10,
};

enum MouseButton : std::int32_t { ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 4 };

// Fields an event does not use keep what the record held before.
struct InputEvent {
    std::int32_t type = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};

constexpr int EventQueueCapacity = 127;  // beyond it the oldest event is dropped
constexpr std::uint32_t DoubleClickMs = 249;

// 5 for a press, 7 when it comes DoubleClickMs or less after the previous press.
// Times are a millisecond clock that wraps at 2^32.
std::int32_t ClassifyPress(std::uint32_t previousPressMs, std::uint32_t nowMs, bool hadPreviousPress);

// Takes the oldest queued event into `event`; false (and `event` untouched) when empty. A
// move pushed while the newest queued event is a move not yet taken merges into it: its x
// and y become the latest, its dx and dy the sums (wrapping at 32 bits), so a pointer faster
// than one event a pass loses no movement and pushes no press out of the queue.
bool PollEvent(InputEvent& event);

// Queues an event from a backend; thread-safe.
void PushEvent(const InputEvent& event);

constexpr int ScanCodeEscape = 1;  // keyboard scan codes as on a PC keyboard
bool KeyDown(int scanCode);

// ---- Process, time, randomness ---------------------------------------------------

// Starts the platform with the window backend. The game takes no arguments; they are
// accepted and ignored. Exits with a message when no window can be had.
void Initialise(int argc, char** argv);

// Ends the process with `status`, closing the window on the way out.
[[noreturn]] void Exit(int status);

// Pauses the main thread. Pauses of 100 ms or more end early on a key press.
//
// Where the platform can tell that the next main-loop pass would repeat the one just ended,
// the pause after it may last until input arrives (IdleWait.cpp gives the rule). For that
// it relies on this of the program: a pass draws as a function of the program's state and
// the platform's answers, and that state changes only through the events the program takes
// and the answers that carry news, the clock, the random generator and the window
// position: a pass that takes no event and reads none of them leaves the program's state as
// it found it.
void Sleep(int milliseconds);

// Seconds since the epoch, with the microseconds as the fraction.
double Now();

// MT19937 seeded from the whole part of `seed`: state word 0 is the seed, word i is
// word(i-1) * 1664525 + 1013904223 (mod 2^32).
void SeedRandom(double seed);
// Next draw in [0, 1): the generator's 32-bit output divided by 2^32.
double Random();

// ---- Processor -----------------------------------------------------------------

// Whether this processor runs AVX2 code. Asked once per process; the platform's drawing
// and the blitter choose their wide loops by it once, at their first use.
bool CpuHasAvx2();

// ---- Screen --------------------------------------------------------------------

// Opens (or opens again) the screen: a borderless window of width x height centred on
// the desktop, 32 bits a pixel, two pages both 0xFF000000, page 0 shown and page 0 the
// work page, no view. Sizes below 1, or a page over 2^31 - 1 bytes, open nothing.
void OpenScreen(int width, int height);
bool ScreenOpen();

// Selects the page that drawing and the screen pointer use (0 or 1).
void SetWorkPage(int page);

// First pixel of the work page, rows width * 4 bytes apart; nullptr with no screen. The
// address follows SetWorkPage and stays the same until the screen is opened again, but
// pixels may be written or read through it only until the caller's next platform call
// other than drawing (Clear, the lines, boxes and text, the two blits, Capture) and the two
// screen queries (ScreenPointer, GetScreenInfo); after any other call, ask again. Within
// that use it is drawing like any other: what is written reaches the window at the next
// PageCopy, and while page 0 is the work page the window is not presented from the page
// until the use ends.
std::uint32_t* ScreenPointer();

struct ScreenInfo {
    int width = 0;
    int height = 0;
    int depth = 0;          // bits per pixel
    int bytesPerPixel = 0;
    int pitch = 0;          // bytes per row
    int refreshRate = 0;    // Hz, 0 when unknown
    const char* driverName = "";
};
ScreenInfo GetScreenInfo();

// The view: a clip rectangle on the screen, corners included, limited to the screen.
// It bounds Clear and PageCopy and moves the screen origin to its top-left corner.
void SetView(int x1, int y1, int x2, int y2);

void SetBackgroundColour(std::uint32_t colour);
std::uint32_t BackgroundColour();

// Fills the view (the whole work page while no view is set) with the background colour.
void Clear();

// Copies the view's rectangle of the work page onto the visible page.
void PageCopy();

// Desktop position of the window's top-left corner. Both drop pointer motion that the
// window system has not yet queued; moving the window produces no move events. Through
// Xwayland a drag is handed to the compositor, and a read with a button held hands it over
// already (the caller then moves its window; the checked build stops one that does not).
void GetWindowPosition(int& x, int& y);
void SetWindowPosition(int x, int y);

// ---- Images --------------------------------------------------------------------

// A new image of width x height, every pixel and the row slack MaskColour. nullptr for
// a size below 1, for an image too large to address, or while no screen is open.
ImageBuffer* CreateImage(int width, int height);
// Releases an image made by CreateImage; nullptr is ignored.
void DestroyImage(ImageBuffer* image);

// For the program's own code that writes an image's rows (the rotate-and-scale blitter):
// the first pixel's bytes, rows `pitch` apart; nullptr for nullptr. The image counts as
// changed from this call on; write through the address only until the next platform call.
// Reading rows needs no call (ImageBuffer.h).
std::uint8_t* ImagePixelsForWriting(ImageBuffer* image);

// BMP load into an existing image; the image keeps its size and header.
enum LoadStatus : int { LoadOk = 0, LoadIllegalCall = 1, LoadFileNotFound = 2, LoadFormatError = 3 };
int LoadBmp(const char* fileName, ImageBuffer* image);

// Copies a rectangle of the work page, from (x, y) to (x + dx, y + dy), into `image`,
// rewriting its header for the rectangle's size. Nothing happens unless the rectangle
// lies wholly inside the view and fits in the memory the image was created with.
void Capture(ImageBuffer* image, int x, int y, int dx, int dy);

// ---- Drawing (target nullptr = the work page) ----------------------------------------
//
// Drawing on the work page after a clear of the whole page may be kept and carried out at
// the page copy, and then only where the pass differs from the last one shown
// (PassRecord.h); whatever reads the page first (Capture, ScreenPointer) finds it drawn.
// Nothing a caller sees through the platform tells the two apart.

enum class Corner { Absolute, Relative };  // how the second point of a line or box is given

void DrawLine(ImageBuffer* target, int x1, int y1, int x2, int y2, std::uint32_t colour,
              Corner second = Corner::Absolute);
void DrawBox(ImageBuffer* target, int x1, int y1, int x2, int y2, std::uint32_t colour,
             Corner second = Corner::Absolute);
void FillBox(ImageBuffer* target, int x1, int y1, int x2, int y2, std::uint32_t colour,
             Corner second = Corner::Absolute);

// Text in the built-in 8 x 8 font, 8 pixels a character, top-left at (x, y); only the
// set pixels of each glyph are written. Bytes outside printable ASCII draw blank.
void DrawText(ImageBuffer* target, int x, int y, const char* text, std::uint32_t colour);

// Each source pixel over the target by its own alpha a: every colour channel becomes
// d + floor((s - d) * a / 256); the target's alpha byte is kept.
void AlphaBlit(ImageBuffer* target, int x, int y, const ImageBuffer* source);

// The whole source at one level A (0..255; beyond clamps): each channel becomes
// d + floor((s - d) * (A + 1) / 256); A <= 0 draws nothing and source pixels whose RGB is
// MaskRgb are skipped. The target's alpha byte is kept.
void BlendBlit(ImageBuffer* target, int x, int y, const ImageBuffer* source, int level);

}  // namespace platform
