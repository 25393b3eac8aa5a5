// The bounded event queue and the press classification.
#include "platform/core/EventQueue.h"

#include "platform/core/Core.h"
#include "platform/core/IdleWait.h"

namespace platform {

namespace {

// 32-bit wrap-around: a merged move then moves the window exactly as the moves it stands
// for would have, one after the other, and hostile input cannot overflow into undefined
// behaviour.
std::int32_t WrappingSum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

void EventQueue::Push(const InputEvent& event) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!MergeIntoNewest(event)) {
            if (count_ == ring_.size()) {
                head_ = (head_ + 1) % ring_.size();
                --count_;
            }
            ring_[(head_ + count_) % ring_.size()] = event;
            ++count_;
        }
        ++pushes_;
    }
    pushed_.notify_all();
}

bool EventQueue::MergeIntoNewest(const InputEvent& event) {
    // The main loop takes one event a pass, so a pointer that reports faster than that
    // fills the queue, and the bound would drop the oldest moves, their movement (a drag
    // falls short) and the presses queued behind them. A move's dx and dy are the movement
    // since the previous move, so a move that follows a move still queued folds into it:
    // the sum keeps all the movement, and the newer position is where the pointer is.
    // Only the newest queued event takes a merge, so no other event changes its place.
    if (event.type != EventMouseMove || count_ == 0) return false;
    InputEvent& newest = ring_[(head_ + count_ - 1) % ring_.size()];
    if (newest.type != EventMouseMove) return false;
    newest.x = event.x;
    newest.y = event.y;
    newest.dx = WrappingSum(newest.dx, event.dx);
    newest.dy = WrappingSum(newest.dy, event.dy);
    return true;
}

void EventQueue::WaitForPushAfter(std::uint64_t seen) {
    std::unique_lock<std::mutex> hold(lock_);
    pushed_.wait(hold, [&] { return pushes_ != seen; });
}

bool EventQueue::PushedAfter(std::uint64_t seen) const {
    std::lock_guard<std::mutex> hold(lock_);
    return pushes_ != seen;
}

bool EventQueue::Pop(InputEvent& event, std::uint64_t& generation) {
    std::lock_guard<std::mutex> hold(lock_);
    generation = pushes_;
    if (count_ == 0) return false;
    event = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    return true;
}

std::size_t EventQueue::Size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return count_;
}

void EventQueue::ClearAll() {
    std::lock_guard<std::mutex> hold(lock_);
    head_ = 0;
    count_ = 0;
}

EventQueue& TheEventQueue() {
    static EventQueue queue;
    return queue;
}

bool PollEvent(InputEvent& event) {
    EndScreenPointerUse();
    InputEvent taken;
    std::uint64_t generation = 0;
    const bool took = TheEventQueue().Pop(taken, generation);
    NotePoll(took, generation);
    if (!took) return false;
    // Only the fields an event's type gives are written; the others keep what the record
    // held, so a press leaves the last move's position and movement in place.
    event.type = taken.type;
    switch (taken.type) {
        case EventMouseMove:
            event.x = taken.x;
            event.y = taken.y;
            event.dx = taken.dx;
            event.dy = taken.dy;
            break;
        case EventButtonPress:
        case EventButtonRelease:
        case EventDoubleClick:
        case EventKeyDown:
        case EventKeyUp:
            event.x = taken.x;
            break;
        case EventWheel:
            event.y = taken.y;
            break;
        default:
            break;
    }
    return true;
}
void PushEvent(const InputEvent& event) { TheEventQueue().Push(event); }

std::int32_t ClassifyPress(std::uint32_t previousPressMs, std::uint32_t nowMs, bool hadPreviousPress) {
    // Unsigned subtraction keeps the rule right across the clock's wrap.
    if (hadPreviousPress && nowMs - previousPressMs <= DoubleClickMs) return EventDoubleClick;
    return EventButtonPress;
}

}  // namespace platform
