// Deferred drawing on the work page. Drawing calls aimed at the screen are recorded, not
// done at once; they are carried out when something needs the page (a page copy, a
// capture, the screen pointer, a write into an image they may read). A frame that starts
// with a clear of the whole page and records exactly the calls of the previous frame,
// with the same image contents, would draw the very same page: its drawing is skipped;
// one that differs from it in a few calls is drawn only where those calls reach.
// The main loop redraws an unchanged board about a thousand times a second, so this is
// what keeps an idle game almost free, while every page shown is exactly what the calls draw.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/Core.h"

namespace platform {

enum class DrawKind : std::uint32_t { Clear, Line, Fill, Text, AlphaBlit, BlendBlit };

// Laid out without padding, so that two frames' records compare with one memcmp.
struct DrawOp {
    std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // surface pixels, the view's origin applied
    const ImageBuffer* image = nullptr;             // the blits' source
    std::uint64_t imageVersion = 0;                 // its content at record time
    ClipRect clip;                                  // the view when recorded
    std::uint32_t colour = 0;                       // or the blend level
    std::uint32_t textOffset = 0, textLength = 0;   // into the journal's text store
    DrawKind kind = DrawKind::Clear;
};
static_assert(std::has_unique_object_representations_v<DrawOp>, "DrawOp must have no padding");

// Carries out one operation on a surface (its clip taken from the operation); defined
// with the drawing code.
void ExecuteDrawOp(const DrawOp& op, Surface surface, const char* text);

// Does `op` at once into an image target, or records it for the work page (nullptr).
void DrawOrRecord(ImageBuffer* target, const Surface& surface, DrawOp op, const char* text = nullptr,
                  std::uint32_t textLength = 0);

class FrameJournal {
public:
    // Records a call aimed at the work page (text is copied).
    void Record(DrawOp op, const char* text = nullptr, std::uint32_t textLength = 0);
    // Carries out everything recorded and not yet done.
    void Flush();
    // Before the work page is written by anything but recorded calls.
    void FlushForDirectWrite();
    // At a page copy: finishes the frame. Returns the rectangle of the work page that may
    // have changed since the previous page copy (empty: the copy has nothing new to bring).
    ClipRect FinishFrame();
    // The screen was opened again or the work page switched: nothing carries over.
    void Reset();

    bool HasPending() const { return done_ < ops_.size(); }

    // Off: every call is carried out at once and no frame is skipped; the plain path that
    // tests hold the deferred one against.
    void SetEnabled(bool enabled);
    // Frames whose drawing was skipped because they repeated the previous one, and frames
    // redrawn only where they differ from it.
    std::uint64_t SkippedFrames() const { return skipped_; }
    std::uint64_t FramesRedrawnInPart() const { return redrawnInPart_; }

private:
    void Forget();
    ClipRect Damage() const;
    void Redraw(const ClipRect& damage);

    std::vector<DrawOp> ops_, lastOps_;
    std::vector<char> text_, lastText_;
    std::size_t done_ = 0;
    bool frameFromClear_ = false;   // this frame began with a clear of the whole page
    bool tainted_ = false;          // the page was written directly during this frame
    bool pageHoldsLast_ = false;    // the work page is exactly lastOps_'s drawing
    ClipRect changed_;              // of the work page since the last page copy (empty: none)
    bool enabled_ = true;
    std::uint64_t skipped_ = 0;
    std::uint64_t redrawnInPart_ = 0;
};

FrameJournal& TheJournal();

// Every image carries a version that changes whenever its pixels may have changed; a
// fresh number each time, so an image made at a freed image's address never matches it.
std::uint64_t ImageVersion(const ImageBuffer* image);
// Before an image's pixels change: recorded calls that may read it are done first.
void BeforeImageWrite(ImageBuffer* image);

}  // namespace platform
