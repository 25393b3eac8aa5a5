// What the platform does beyond showing each page in a plain window. None of it may change
// anything a player sees on plain X at 96 dpi; a test proves that by playing the same
// session with all of it switched off. The game switches everything on.
#pragma once

namespace platform {

struct DesktopFeatures {
    // The main loop's pause lasts until something arrives while nothing changes.
    bool idleWait = true;
    // A pass is recorded and drawn only where it differs from the last one shown. Off:
    // every call draws as it comes and every page copy compares every row.
    bool recordedPasses = true;
    // A drag's first move of the window is judged by where the server puts it (the rest
    // then go out without a wait); a drag whose moves do not take, and any drag through
    // Xwayland, is handed to the window manager. Off: every move is only asked for, and
    // waited for.
    bool moveHandOver = true;
    // A resource database asking for 192 dpi or more scales the window. Off: never.
    bool desktopScale = true;
};

// Initialise (Platform.h), with the given features.
void InitialiseWith(const DesktopFeatures& features);

}  // namespace platform
