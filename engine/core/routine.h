// Routines: C++20 coroutines owned by a behaviour, for behaviour that waits game time.
//   Routine blink() { for (;;) { show(); co_await waitSeconds(0.5f); hide(); co_await nextFrame(); } }
//   startRoutine(blink());
// A routine runs at once up to its first wait, inside the call that starts it. Waits are on
// game time unless their name says real time; a wait of zero or fewer seconds resumes in the
// next frame, never in the same one. Waiting allocates nothing per frame.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

class Behaviour;
class RoutineScheduler;

class Routine {
public:
    struct promise_type {
        int slot = -1;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Frames come from blocks kept by size (routine.cpp), so that routines started during
        // play (a notification hiding itself after a delay) allocate nothing once warmed up.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_)
                h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_)
            h_.destroy();
    }

    Handle release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

    // co_await child() runs the child routine (owned by the same behaviour) and resumes
    // when it has finished; a child that ends without waiting does not suspend the parent.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{release()}; }

private:
    Handle h_;
};

// Identifies a started routine; stays valid (and reads as not running) after it ends.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(int slot, std::uint32_t gen) : slot_(slot), gen_(gen) {}
    bool running() const;
    void stop();
    explicit operator bool() const { return running(); }
    int slot() const { return slot_; }
    std::uint32_t generation() const { return gen_; }

private:
    int slot_ = -1;
    std::uint32_t gen_ = 0;
};

enum class WaitKind : std::uint8_t { None, NextFrame, FixedStep, Seconds, RealSeconds, Until, Child };

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitRealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
// Continues at once when the condition already holds, else checks it once per frame after
// update().
struct WaitUntil {
    std::function<bool()> pred;
    bool await_ready() const { return pred(); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

inline WaitSeconds waitSeconds(float s) { return {s}; }
inline WaitRealSeconds waitRealSeconds(float s) { return {s}; }
inline NextFrame nextFrame() { return {}; }
inline WaitFixedStep waitFixedStep() { return {}; }
inline WaitUntil waitUntil(std::function<bool()> pred) { return {std::move(pred)}; }
inline WaitUntil waitWhile(std::function<bool()> pred) {
    return {[p = std::move(pred)] { return !p(); }};
}

} // namespace engine
