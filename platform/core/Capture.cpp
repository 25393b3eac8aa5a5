// Capture of a rectangle of the work page into an existing image.
#include <cstring>

#include "platform/core/CheckedPass.h"
#include "platform/core/Core.h"
#include "platform/core/IdleWait.h"
#include "platform/core/Platform.h"

namespace platform {

void Capture(ImageBuffer* image, int x, int y, int dx, int dy) {
    Screen& s = TheScreen();
    if (image == nullptr || s.width == 0) return;
    // Work in 64 bits: the corners come from the caller and may be anything.
    const long long originX = s.viewSet ? s.view.x1 : 0;
    const long long originY = s.viewSet ? s.view.y1 : 0;
    long long x1 = originX + x, y1 = originY + y;
    long long x2 = x1 + dx, y2 = y1 + dy;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x1 < s.view.x1 || y1 < s.view.y1 || x2 > s.view.x2 || y2 > s.view.y2) return;

    const long long width = x2 - x1 + 1, height = y2 - y1 + 1;
    const long long pitch = PitchForWidth(width);
    // The image is not grown: a rectangle that would not fit its memory writes nothing.
    if (static_cast<unsigned long long>(pitch * height) > ImageCapacity(image)) return;

    CheckedCallBoundary();
    CheckedImageUse(image, false);
    // The page as drawn so far is read: a record is carried out first.
    DrawOutPassRecord();
    CheckedPageRead();
    NoteImageChanged(image);
    image->headerType = ImageHeaderType;
    image->bytesPerPixel = 4;
    image->width = static_cast<std::int32_t>(width);
    image->height = static_cast<std::int32_t>(height);
    image->pitch = static_cast<std::int32_t>(pitch);
    const std::uint32_t* page = s.pages[s.workPage].data();
    for (long long row = 0; row < height; ++row) {
        std::memcpy(PixelRow(image, static_cast<int>(row)), page + (y1 + row) * s.width + x1,
                    static_cast<std::size_t>(width) * 4);
    }
    CheckedImageDrawn(image);
}

}  // namespace platform
