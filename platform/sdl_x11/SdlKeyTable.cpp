// The table from SDL's key positions to set-1 scan codes; any thread.
#include "platform/sdl_x11/SdlKeyTable.h"

#include <array>
#include <cstdint>

namespace platform {

namespace {

// Builds, at compile time, an array indexed by SDL's key position whose value is the set-1 code,
// with ExtendedKey added for keys sent with the E0 prefix. The array starts zeroed, so a position
// not assigned here reads as 0, which SetOneScanCode returns as "no code".
constexpr std::array<std::uint16_t, SDL_NUM_SCANCODES> MakeSetOneTable() {
    std::array<std::uint16_t, SDL_NUM_SCANCODES> t{};
    // In order A to Z, as SDL numbers the letters; set 1 numbers them along the keyboard's rows
    // instead, so A is 0x1E but Q is 0x10.
    constexpr std::uint16_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = letters[i];
    // SDL puts 0 after 9, as the keyboard does: i = 9 gives the 0 key 0x0B.
    for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_1 + i] = static_cast<std::uint16_t>(0x02 + i);  // 1..9, 0
    for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<std::uint16_t>(0x3B + i);
    // F10 ends the run above at 0x44, and 0x45 is Num Lock, so F11 and F12 need their own lines.
    t[SDL_SCANCODE_F11] = 0x57;
    t[SDL_SCANCODE_F12] = 0x58;
    t[SDL_SCANCODE_ESCAPE] = 0x01;
    t[SDL_SCANCODE_MINUS] = 0x0C;
    t[SDL_SCANCODE_EQUALS] = 0x0D;
    t[SDL_SCANCODE_BACKSPACE] = 0x0E;
    t[SDL_SCANCODE_TAB] = 0x0F;
    t[SDL_SCANCODE_LEFTBRACKET] = 0x1A;
    t[SDL_SCANCODE_RIGHTBRACKET] = 0x1B;
    t[SDL_SCANCODE_RETURN] = 0x1C;
    t[SDL_SCANCODE_LCTRL] = 0x1D;
    t[SDL_SCANCODE_SEMICOLON] = 0x27;
    t[SDL_SCANCODE_APOSTROPHE] = 0x28;
    t[SDL_SCANCODE_GRAVE] = 0x29;
    t[SDL_SCANCODE_LSHIFT] = 0x2A;
    t[SDL_SCANCODE_BACKSLASH] = 0x2B;
    t[SDL_SCANCODE_NONUSHASH] = 0x2B;  // the same key position on ISO keyboards
    t[SDL_SCANCODE_COMMA] = 0x33;
    t[SDL_SCANCODE_PERIOD] = 0x34;
    t[SDL_SCANCODE_SLASH] = 0x35;
    t[SDL_SCANCODE_RSHIFT] = 0x36;
    t[SDL_SCANCODE_KP_MULTIPLY] = 0x37;
    t[SDL_SCANCODE_LALT] = 0x38;
    t[SDL_SCANCODE_SPACE] = 0x39;
    t[SDL_SCANCODE_CAPSLOCK] = 0x3A;
    t[SDL_SCANCODE_NUMLOCKCLEAR] = 0x45;
    t[SDL_SCANCODE_SCROLLLOCK] = 0x46;
    // Set 1 follows the keypad's rows from the top, with minus and plus between them, while SDL
    // counts up from KP_1, so one offset cannot serve.
    t[SDL_SCANCODE_KP_7] = 0x47;
    t[SDL_SCANCODE_KP_8] = 0x48;
    t[SDL_SCANCODE_KP_9] = 0x49;
    t[SDL_SCANCODE_KP_MINUS] = 0x4A;
    t[SDL_SCANCODE_KP_4] = 0x4B;
    t[SDL_SCANCODE_KP_5] = 0x4C;
    t[SDL_SCANCODE_KP_6] = 0x4D;
    t[SDL_SCANCODE_KP_PLUS] = 0x4E;
    t[SDL_SCANCODE_KP_1] = 0x4F;
    t[SDL_SCANCODE_KP_2] = 0x50;
    t[SDL_SCANCODE_KP_3] = 0x51;
    t[SDL_SCANCODE_KP_0] = 0x52;
    t[SDL_SCANCODE_KP_PERIOD] = 0x53;
    t[SDL_SCANCODE_NONUSBACKSLASH] = 0x56;
    // The prefix alone parts these keys from others with the same low byte: Return is 0x1C, keypad
    // Enter 0x11C.
    t[SDL_SCANCODE_KP_ENTER] = ExtendedKey + 0x1C;
    t[SDL_SCANCODE_RCTRL] = ExtendedKey + 0x1D;
    t[SDL_SCANCODE_KP_DIVIDE] = ExtendedKey + 0x35;
    t[SDL_SCANCODE_PRINTSCREEN] = ExtendedKey + 0x37;
    t[SDL_SCANCODE_RALT] = ExtendedKey + 0x38;
    t[SDL_SCANCODE_HOME] = ExtendedKey + 0x47;
    t[SDL_SCANCODE_UP] = ExtendedKey + 0x48;
    t[SDL_SCANCODE_PAGEUP] = ExtendedKey + 0x49;
    t[SDL_SCANCODE_LEFT] = ExtendedKey + 0x4B;
    t[SDL_SCANCODE_RIGHT] = ExtendedKey + 0x4D;
    t[SDL_SCANCODE_END] = ExtendedKey + 0x4F;
    t[SDL_SCANCODE_DOWN] = ExtendedKey + 0x50;
    t[SDL_SCANCODE_PAGEDOWN] = ExtendedKey + 0x51;
    t[SDL_SCANCODE_INSERT] = ExtendedKey + 0x52;
    t[SDL_SCANCODE_DELETE] = ExtendedKey + 0x53;
    t[SDL_SCANCODE_LGUI] = ExtendedKey + 0x5B;
    t[SDL_SCANCODE_RGUI] = ExtendedKey + 0x5C;
    t[SDL_SCANCODE_APPLICATION] = ExtendedKey + 0x5D;
    return t;
}
constexpr auto SetOneTable = MakeSetOneTable();

}  // namespace

// The range check comes before the table is read, so a position outside it gives 0, which KeyDown
// reports as not held.
int SetOneScanCode(SDL_Scancode code) {
    return code >= 0 && code < SDL_NUM_SCANCODES ? SetOneTable[code] : 0;
}

}  // namespace platform
