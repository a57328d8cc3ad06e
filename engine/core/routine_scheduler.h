// The engine's table of running routines. Each routine has a slot that records what it
// waits for; the engine resumes the due ones in its fixed-step and frame phases.
#pragma once

#include "engine/core/routine.h"

#include <vector>

namespace engine {

class Engine;

class RoutineScheduler {
public:
    explicit RoutineScheduler(Engine& engine) : engine_(engine) {}
    ~RoutineScheduler();

    RoutineHandle start(Behaviour* owner, Routine routine);
    // Runs child for the parent routine in slot parentSlot; false when it already finished.
    bool startChild(int parentSlot, Routine::Handle child);
    void stop(int slot, std::uint32_t gen);
    void stopAll(Behaviour* owner);
    bool running(int slot, std::uint32_t gen) const;

    void wait(int slot, WaitKind kind, double resumeAt = 0);
    void waitUntil(int slot, std::function<bool()> pred);

    void resumeFixedStep();
    void resumeFrame();

    std::size_t liveCount() const { return live_; }

private:
    struct Slot {
        Routine::Handle h;
        Behaviour* owner = nullptr;
        std::uint32_t gen = 0;
        WaitKind kind = WaitKind::None;
        bool used = false;
        bool running = false;
        bool stopRequested = false;
        double resumeAt = 0;
        std::uint64_t issuedFrame = 0;
        std::uint64_t issuedFixed = 0;
        std::function<bool()> pred;
        int parent = -1;
        int child = -1;
    };

    int allocate(Behaviour* owner, Routine::Handle h);
    void resume(int slot);
    void finish(int slot);
    void release(int slot);

    Engine& engine_;
    std::vector<Slot> slots_;
    std::vector<int> free_;
    std::size_t live_ = 0;
};

} // namespace engine
