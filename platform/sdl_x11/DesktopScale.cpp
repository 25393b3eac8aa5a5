// Reading the desktop's scale from its resource database.
#include "platform/sdl_x11/DesktopScale.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
constexpr double BaseDpi = 96.0;
constexpr int MaxScale = 4;
}  // namespace

int DesktopScale(const char* resourceDatabase) {
    if (resourceDatabase == nullptr) return 1;
    // Only a line that starts with the name counts; the value may be written with a
    // fraction ("192.0").
    constexpr char Name[] = "Xft.dpi:";
    for (const char* line = resourceDatabase; *line != '\0';) {
        if (std::strncmp(line, Name, sizeof Name - 1) == 0) {
            const char* value = line + sizeof Name - 1;
            char* after = nullptr;
            const double dpi = std::strtod(value, &after);
            if (after == value || !std::isfinite(dpi) || dpi < 2 * BaseDpi) return 1;
            return dpi >= MaxScale * BaseDpi ? MaxScale : static_cast<int>(dpi / BaseDpi);
        }
        const char* end = std::strchr(line, '\n');
        if (end == nullptr) break;
        line = end + 1;
    }
    return 1;
}

}  // namespace platform
