// The timeline module's hook into the frame: it advances every playing timeline player after
// routines (before animation, so the animation driver's poses are this frame's). It also holds
// the animation driver: the animation module applies the animation tracks through it, so this
// module does not depend on animation.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/ref_list.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class TimelinePlayer;

// One animation clip of an animation track at the current time.
struct TimelineAnimationSample {
    std::string clip; // animation clip name
    double time;      // seconds into the animation clip
    float weight;     // 0..1; the weights of one call add up to at most 1
};

class TimelineAnimationDriver {
public:
    virtual ~TimelineAnimationDriver() = default;
    // The animation track bound to target is inside one or more clips.
    virtual void sample(GameObject& target, std::span<const TimelineAnimationSample> samples) = 0;
    // The track no longer drives target (the timeline stopped or was rebound).
    virtual void release(GameObject& target) = 0;
};

class TimelineSystem : public Subsystem {
public:
    explicit TimelineSystem(Engine& engine);
    int order() const override { return 10; }
    void afterRoutines() override;

    void add(TimelinePlayer& p);
    void remove(TimelinePlayer& p);

    void setAnimationDriver(std::shared_ptr<TimelineAnimationDriver> driver) { driver_ = std::move(driver); }
    // Makes the driver every new timeline system starts with (the module that owns animation
    // registers it at start-up).
    static void setDefaultAnimationDriver(std::function<std::shared_ptr<TimelineAnimationDriver>()> make);
    TimelineAnimationDriver* animationDriver() const { return driver_.get(); }

private:
    Engine& engine_;
    std::vector<Ref<TimelinePlayer>> players_;
    ScratchVectors<Ref<TimelinePlayer>> playerCopies_;
    std::shared_ptr<TimelineAnimationDriver> driver_;
};

} // namespace engine
