// Keys as a PC keyboard numbers them in scan-code set 1; any thread.
#pragma once

#include <SDL_scancode.h>

namespace platform {

// Keys sent with the E0 prefix are ExtendedKey + their code, so every key has one number
// below KeyCodeCount.
constexpr int ExtendedKey = 0x100;
constexpr int KeyCodeCount = 0x200;

// The set-1 code of a key; 0 for keys without one.
int SetOneScanCode(SDL_Scancode code);

}  // namespace platform
