/*
 * Runs coroutines as numbered slots in a table and recycles the memory of their frames. Starting a
 * routine gives it a slot and resumes it at once; each co_await then records in that slot what it
 * waits for, and the per-frame and per-fixed-step passes resume the slots that are due. A parent
 * awaiting a child is resumed by the child's finish, not by those passes. Resuming can run code
 * that starts or stops other routines, so slots are found by index and generation, and a running
 * routine is only flagged for stopping.
 */
#include "engine/core/routine.h"

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"

#include <atomic>
#include <exception>

namespace engine {

namespace {

// Free frames by size in steps of 64 bytes, up to 2 KiB; bigger ones go to the heap as they are.
// Routines run on the main thread; the lock only keeps a stray one elsewhere from breaking it.
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kFrameClasses = 32;
// Each entry heads a linked list of free blocks; the first bytes of a free block hold the pointer
// to the next one. Read and written only under g_framesLock.
void* g_freeFrames[kFrameClasses] = {};
std::atomic_flag g_framesLock = ATOMIC_FLAG_INIT;

struct FramesGuard {
    FramesGuard() {
        while (g_framesLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~FramesGuard() { g_framesLock.clear(std::memory_order_release); }
};

} // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    // Rounds up to whole steps: 100 bytes give (100 + 63) / 64 = 2, a 128-byte block. Frames over
    // 1984 bytes reach class 32 and bypass the lists.
    const std::size_t c = (size + kFrameStep - 1) / kFrameStep;
    if (c >= kFrameClasses)
        return ::operator new(size);
    {
        FramesGuard g;
        if (void* frame = g_freeFrames[c]) {
            g_freeFrames[c] = *static_cast<void**>(frame);
            return frame;
        }
    }
    return ::operator new(c * kFrameStep);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    // Must round exactly as operator new does, or a block would land in the list of another size
    // and be handed out too small.
    const std::size_t c = (size + kFrameStep - 1) / kFrameStep;
    if (c >= kFrameClasses) {
        ::operator delete(frame);
        return;
    }
    FramesGuard g;
    *static_cast<void**>(frame) = g_freeFrames[c];
    g_freeFrames[c] = frame;
}

void Routine::promise_type::unhandled_exception() {
    // Rethrown only to learn its type for the log. The exception ends here, so the coroutine goes
    // on to its final suspend and the scheduler treats it as finished; a waiting parent resumes.
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::error(std::string("a routine stopped on an error: ") + e.what());
    } catch (...) {
        Log::error("a routine stopped on an unknown error");
    }
}

bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    // Returning false makes the language resume the parent immediately, which is how a child that
    // ends without waiting costs no suspension.
    return Engine::current().routines().startChild(parent.promise().slot, child);
}

// The check for a current engine lets a handle be asked after the engine is gone; it then reads as
// not running.
bool RoutineHandle::running() const { return Engine::hasCurrent() && Engine::current().routines().running(slot_, gen_); }

void RoutineHandle::stop() {
    if (Engine::hasCurrent())
        Engine::current().routines().stop(slot_, gen_);
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto& e = Engine::current();
    // The deadline is absolute: 0.5 seconds awaited at time 12.0 resumes once time reaches 12.5.
    e.routines().wait(h.promise().slot, WaitKind::Seconds, e.time().time + static_cast<double>(seconds));
}
void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    auto& e = Engine::current();
    e.routines().wait(h.promise().slot, WaitKind::RealSeconds, e.time().unscaledTime + static_cast<double>(seconds));
}
void NextFrame::await_suspend(Routine::Handle h) const {
    Engine::current().routines().wait(h.promise().slot, WaitKind::NextFrame);
}
void WaitFixedStep::await_suspend(Routine::Handle h) const {
    Engine::current().routines().wait(h.promise().slot, WaitKind::FixedStep);
}
void WaitUntil::await_suspend(Routine::Handle h) {
    Engine::current().routines().waitUntil(h.promise().slot, std::move(pred));
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& s : slots_)
        if (s.used && s.h)
            s.h.destroy();
}

int RoutineScheduler::allocate(Behaviour* owner, Routine::Handle h) {
    int i;
    if (!free_.empty()) {
        i = free_.back();
        free_.pop_back();
    } else {
        i = static_cast<int>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[static_cast<std::size_t>(i)];
    s.h = h;
    s.owner = owner;
    // A new generation for each use makes handles to the slot's former routine stale: after slot 3
    // goes from generation 1 to 2, running(3, 1) is false.
    ++s.gen;
    s.used = true;
    s.running = false;
    s.stopRequested = false;
    s.kind = WaitKind::None;
    s.parent = s.child = -1;
    s.pred = nullptr;
    // The awaiters have only the coroutine handle, so the promise carries the slot index they
    // record their wait in.
    h.promise().slot = i;
    ++live_;
    if (owner)
        ++owner->routineCount_;
    return i;
}

RoutineHandle RoutineScheduler::start(Behaviour* owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h)
        return {};
    const int i = allocate(owner, h);
    // Read before resuming, because the routine may end inside resume() and its slot be taken by
    // another one with a higher generation.
    const std::uint32_t gen = slots_[static_cast<std::size_t>(i)].gen;
    resume(i);
    return {i, gen};
}

bool RoutineScheduler::startChild(int parentSlot, Routine::Handle child) {
    Behaviour* owner = parentSlot >= 0 ? slots_[static_cast<std::size_t>(parentSlot)].owner : nullptr;
    const int c = allocate(owner, child);
    const std::uint32_t gen = slots_[static_cast<std::size_t>(c)].gen;
    resume(c);
    if (!running(c, gen))
        return false; // finished (or was stopped) without waiting: the parent goes on
    if (parentSlot < 0)
        return false;
    Slot& p = slots_[static_cast<std::size_t>(parentSlot)];
    // The child's first stretch may have stopped the parent. The child is then ended too, and the
    // parent runs on to its next suspension, where resume() finishes it.
    if (p.stopRequested) {
        stop(c, gen);
        return false;
    }
    // Linked only now that the child is waiting. During its first stretch it has no parent, so
    // finish() does not resume a parent that is still executing further up the call stack.
    slots_[static_cast<std::size_t>(c)].parent = parentSlot;
    p.child = c;
    p.kind = WaitKind::Child;
    return true;
}

void RoutineScheduler::resume(int i) {
    {
        Slot& s = slots_[static_cast<std::size_t>(i)];
        // Cleared before the coroutine runs, since its next co_await stores the new kind during
        // h.resume().
        s.kind = WaitKind::None;
        s.running = true;
    }
    Routine::Handle h = slots_[static_cast<std::size_t>(i)].h;
    h.resume();
    // slots_ may have grown while the routine ran: look the slot up again.
    Slot& s = slots_[static_cast<std::size_t>(i)];
    s.running = false;
    if (s.stopRequested || h.done())
        finish(i);
}

void RoutineScheduler::finish(int i) {
    // Read before release(), which resets the parent link.
    const int parent = slots_[static_cast<std::size_t>(i)].parent;
    const bool stopped = slots_[static_cast<std::size_t>(i)].stopRequested;
    release(i);
    if (parent >= 0) {
        Slot& p = slots_[static_cast<std::size_t>(parent)];
        if (p.used && p.child == i) {
            p.child = -1;
            // A stopped child takes its waiting parent with it, and so on up the chain; one that
            // ended normally resumes the parent within this same call.
            if (stopped || p.stopRequested) {
                p.stopRequested = true;
                if (!p.running)
                    finish(parent);
            } else {
                resume(parent);
            }
        }
    }
}

void RoutineScheduler::release(int i) {
    Slot& s = slots_[static_cast<std::size_t>(i)];
    if (!s.used)
        return;
    const int child = s.child;
    Routine::Handle h = s.h;
    Behaviour* owner = s.owner;
    // The slot is emptied, freed and counted off before the frame is destroyed, as destructors of
    // the routine's locals can call back into the scheduler.
    s.used = false;
    s.h = {};
    s.pred = nullptr;
    s.kind = WaitKind::None;
    s.child = -1;
    s.parent = -1;
    free_.push_back(i);
    --live_;
    if (owner)
        --owner->routineCount_;
    if (h)
        h.destroy();
    // A child does not outlive its parent. Its parent link is cut first so that its end resumes
    // nobody; if it is running it is only flagged, and resume() finishes it after it suspends.
    if (child >= 0 && slots_[static_cast<std::size_t>(child)].used) {
        slots_[static_cast<std::size_t>(child)].parent = -1;
        slots_[static_cast<std::size_t>(child)].stopRequested = true;
        if (!slots_[static_cast<std::size_t>(child)].running)
            release(child);
    }
}

void RoutineScheduler::stop(int i, std::uint32_t gen) {
    if (!running(i, gen))
        return;
    Slot& s = slots_[static_cast<std::size_t>(i)];
    s.stopRequested = true;
    // A routine that stops itself (or its parent) is ended once it suspends.
    if (s.running)
        return;
    // While a descendant is executing only the flag is left; finish() reads it when the child ends
    // and ends this routine instead of resuming it.
    bool childRunning = false;
    for (int c = s.child; c >= 0; c = slots_[static_cast<std::size_t>(c)].child)
        if (slots_[static_cast<std::size_t>(c)].running)
            childRunning = true;
    if (childRunning)
        return;
    const int parent = s.parent;
    if (parent >= 0) {
        // Stopping a child directly ends the parent that waits for it too.
        slots_[static_cast<std::size_t>(parent)].child = -1;
        slots_[static_cast<std::size_t>(i)].parent = -1;
    }
    release(i);
}

void RoutineScheduler::stopAll(Behaviour* owner) {
    if (!owner || owner->routineCount_ == 0)
        return;
    // Stopping one routine can release its children as well, so the owner's count may reach zero
    // before the last slot.
    for (std::size_t i = 0; i < slots_.size() && owner->routineCount_ > 0; ++i) {
        Slot& s = slots_[i];
        if (s.used && s.owner == owner && !s.stopRequested)
            stop(static_cast<int>(i), s.gen);
    }
    // Routines that are running right now end when they suspend; they must not touch an
    // owner that may be gone by then.
    for (auto& s : slots_) {
        if (s.used && s.owner == owner) {
            s.owner = nullptr;
            --owner->routineCount_;
        }
    }
}

bool RoutineScheduler::running(int i, std::uint32_t gen) const {
    if (i < 0 || static_cast<std::size_t>(i) >= slots_.size())
        return false;
    const Slot& s = slots_[static_cast<std::size_t>(i)];
    return s.used && s.gen == gen && !s.stopRequested;
}

void RoutineScheduler::wait(int i, WaitKind kind, double resumeAt) {
    if (i < 0)
        return;
    Slot& s = slots_[static_cast<std::size_t>(i)];
    s.kind = kind;
    s.resumeAt = resumeAt;
    // Both counters are noted so that the passes can skip a wait issued in the current frame or
    // step.
    s.issuedFrame = engine_.time().frameCount;
    s.issuedFixed = engine_.time().fixedStepCount;
}

void RoutineScheduler::waitUntil(int i, std::function<bool()> pred) {
    if (i < 0)
        return;
    slots_[static_cast<std::size_t>(i)].pred = std::move(pred);
    wait(i, WaitKind::Until);
}

void RoutineScheduler::resumeFixedStep() {
    const std::uint64_t step = engine_.time().fixedStepCount;
    // Slots added during the pass are not visited; a reused slot is held back by its issuedFixed.
    const std::size_t n = slots_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Slot& s = slots_[i];
        if (s.used && !s.stopRequested && s.kind == WaitKind::FixedStep && s.issuedFixed < step)
            resume(static_cast<int>(i));
    }
}

void RoutineScheduler::resumeFrame() {
    const TimeState& t = engine_.time();
    // Times are sums of float frame deltas: allow for their rounding.
    constexpr double kSlack = 1e-6;
    const std::size_t n = slots_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Slot& s = slots_[i];
        // A wait issued in frame 10 is first looked at in frame 11, so even waitSeconds(0) cannot
        // resume twice in a frame.
        if (!s.used || s.stopRequested || s.running || s.issuedFrame >= t.frameCount)
            continue;
        bool due = false;
        switch (s.kind) {
        case WaitKind::NextFrame:
            due = true;
            break;
        case WaitKind::Seconds:
            // With resumeAt 0.5 and a time of 0.4999995, the slack gives 0.5000005 and the wait is
            // due now instead of a frame late.
            due = t.time + kSlack >= s.resumeAt;
            break;
        case WaitKind::RealSeconds:
            due = t.unscaledTime + kSlack >= s.resumeAt;
            break;
        case WaitKind::Until:
            due = !s.pred || s.pred();
            break;
        // Fixed-step waits belong to resumeFixedStep(), and child waits end through finish().
        default:
            break;
        }
        if (due) {
            // Dropped before resuming; clearing it afterwards would wipe the condition of a new
            // waitUntil.
            slots_[i].pred = nullptr;
            resume(static_cast<int>(i));
        }
    }
}

} // namespace engine
