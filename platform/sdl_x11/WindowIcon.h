// The game's icon as its window shows it to the desktop (taskbars, docks, window
// switchers): the icon files of data/icons at 48, 64 and 128 pixels, read at build time
// (icon/MakeWindowIcon.cpp), laid out as the _NET_WM_ICON property wants it: for each size
// its width, its height, then its pixels, rows top first, each 0xAARRGGBB with straight alpha.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

std::span<const std::uint32_t> WindowIcon();

}  // namespace platform
