// The whole-number scale a desktop asks programs to draw at; any thread.
#pragma once

namespace platform {

// From `Xft.dpi` in an X screen's resource database (the text of its RESOURCE_MANAGER
// property, lines of "name:\tvalue"): floor(dpi / 96) from 192 dpi on, at most 4; 1 below
// that, with no such line, or with no database.
int DesktopScale(const char* resourceDatabase);

}  // namespace platform
