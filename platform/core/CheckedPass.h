// The checked build (TUMBLIX_CHECKED, on in the test stages that run the game): every
// shortcut of the platform is held to the plain path, and every narrowing of the contract
// (Platform.h, "What the platform narrows") to the callers, while the program runs.
//
// - Each page keeps a shadow, drawn the plain way: every drawing call on the work page is
//   carried out on the shadow at once, with the plain row kernels, no record and nothing
//   left out, and a page copy copies the shadow too. At every page copy both pages must
//   equal their shadows; otherwise the program stops, naming the first call whose pixels
//   differ (or, where every call draws alike both ways, the pixel and the calls that reach
//   it: then the record, its damage or a write behind the platform's back is at fault).
//   Anything that reads the work page (Capture, ScreenPointer) finds it equal to its shadow.
// - The pages are read-only outside the platform's own writes and a screen pointer's use,
//   so a write through a pointer kept past its use stops the program where it writes
//   (within a pass drawn as it comes the pages stay writable until its page copy, whose
//   compare then sees such a write).
// - Each image keeps a copy of its bytes (and their digest), taken at its first use after
//   each change note: an image whose pixels or header changed without a note stops the
//   program at its next use.
// - Before the idle wait keeps a page up, one more pass runs: if it shows another page,
//   or would not wait again, with no input come in between, the program stops.
// Without TUMBLIX_CHECKED every hook here is empty. Main thread only.
#pragma once

#include <cstdint>

#include "platform/core/Core.h"
#include "platform/core/PassRecord.h"

namespace platform {

#if TUMBLIX_CHECKED

constexpr bool CheckedBuild = true;

void CheckedReset();  // a backend was installed: no screen
void CheckedScreenOpened();
void CheckedRecordBegun();
// The call, on the work page, carried out the plain way on its shadow.
void CheckedMirror(const DrawCall& call);
// The record was carried out on the work page.
void CheckedDrawnOut();
// A screen pointer is about to be handed out, and its use has ended.
void CheckedPointerOut();
void CheckedPointerBack();
// The platform is about to read the work page.
void CheckedPageRead();
// The work page is about to change to another, and has changed.
void CheckedWorkPageLeaving();
void CheckedWorkPageChanged();
// `image` is about to be used (read, or drawn into) by the platform; and the platform
// has drawn into it.
void CheckedImageUse(const ImageBuffer* image, bool asSource);
void CheckedImageDrawn(const ImageBuffer* image);
// A change note: the writes follow, until the platform's next use of the image or call.
void CheckedImageNoted(const ImageBuffer* image);
void CheckedImageGone(const ImageBuffer* image);
// Any platform call: images noted before it are written no more.
void CheckedCallBoundary();
void CheckedRecordEnded(PassRecord::Outcome outcome, const Damage& damage);
void CheckedPageCopied();
// For Sleep, given whether the idle wait is armed: whether it may keep the page up now.
// Not the first time for a queue generation: the next pass is then checked to show the
// same page and to be repeatable again, unless input came in between.
bool CheckedIdleWait(bool armed, std::uint64_t queueGeneration);

// The platform writes the pages as calls come, until the next page copy: they stay writable
// until then (a write through a pointer kept past its use is then seen by the page copy's
// compare instead).
void CheckedPagesDrawnUntilCopy();

// While alive, the platform may write the pages.
class CheckedPageWrite {
public:
    CheckedPageWrite();
    ~CheckedPageWrite();
    CheckedPageWrite(const CheckedPageWrite&) = delete;
    CheckedPageWrite& operator=(const CheckedPageWrite&) = delete;
};

#else

constexpr bool CheckedBuild = false;

inline void CheckedReset() {}
inline void CheckedScreenOpened() {}
inline void CheckedRecordBegun() {}
inline void CheckedMirror(const DrawCall&) {}
inline void CheckedDrawnOut() {}
inline void CheckedPointerOut() {}
inline void CheckedPointerBack() {}
inline void CheckedPageRead() {}
inline void CheckedWorkPageLeaving() {}
inline void CheckedWorkPageChanged() {}
inline void CheckedImageUse(const ImageBuffer*, bool) {}
inline void CheckedImageDrawn(const ImageBuffer*) {}
inline void CheckedImageNoted(const ImageBuffer*) {}
inline void CheckedImageGone(const ImageBuffer*) {}
inline void CheckedCallBoundary() {}
inline void CheckedRecordEnded(PassRecord::Outcome, const Damage&) {}
inline void CheckedPageCopied() {}
inline bool CheckedIdleWait(bool armed, std::uint64_t) { return armed; }
inline void CheckedPagesDrawnUntilCopy() {}

class CheckedPageWrite {
public:
    CheckedPageWrite() {}
    ~CheckedPageWrite() {}
};

#endif

}  // namespace platform
