// The bounded event queue and the press classification.
#include "platform/core/EventQueue.h"

#include "platform/core/Core.h"
#include "platform/core/IdleWait.h"

namespace platform {

void EventQueue::Push(const InputEvent& event) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (count_ == ring_.size()) {
            head_ = (head_ + 1) % ring_.size();
            --count_;
        }
        ring_[(head_ + count_) % ring_.size()] = event;
        ++count_;
        ++pushes_;
    }
    pushed_.notify_all();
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
