// The tween system's pool of tween slots, shared by the system (tween.cpp: stepping, applying,
// callbacks) and the handles and factories (tween_handles.cpp). Internal to engine/tween.
#pragma once

#include "engine/tween/tween.h"

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace engine {

namespace tween_detail {

// What a tween drives.
enum class Kind : std::uint8_t {
    Float,
    Int,
    GroupAlpha,
    ImageAlpha,
    TextAlpha,
    ImageColor,
    TextColor,
    Position,
    LocalPosition,
    Anchored,
    Rotation,
    LocalRotation,
    Scale,
    Punch,
    SliderValue,
    CounterText,
    TypedText,
};

// These helpers widen each value to one Vec4, so start, end and the other values of a tween have
// one type whatever it drives. Unused components are zero.
inline Vec4 toVec4(Vec2 v) {
    return {v.x, v.y, 0.0f, 0.0f};
}
inline Vec4 toVec4(Vec3 v) {
    return {v.x, v.y, v.z, 0.0f};
}
inline Vec4 toVec4(Color c) {
    return {c.r, c.g, c.b, c.a};
}
inline Vec4 toVec4(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
// The Quat constructor takes w first, while toVec4 stores it last, so w moves to the front here.
// Passing x, y, z, w straight through would give a different rotation.
inline Quat toQuat(Vec4 v) {
    return Quat(v.w, v.x, v.y, v.z);
}

inline constexpr float kPi = 3.14159265358979f;

} // namespace tween_detail

// One tween's state, in a slot of the pool; handles name it by slot and generation.
struct TweenSystem::Data {
    using Kind = tween_detail::Kind;
    // Goes up each time the slot is taken, so a handle to an earlier tween no longer matches. The
    // first tween in a slot gets 1.
    std::uint32_t gen = 0;
    bool alive = false;
    bool busy = false; // a callback of this tween is running
    bool killRequested = false;
    Kind kind = Kind::Float;
    Ref<Object> target;
    // Remembers that a target was given at creation, which a null target alone could not tell.
    bool linked = false;
    Vec4 start{0.0f}, end{0.0f}, given{0.0f}, fromValue{0.0f};
    bool hasFrom = false;
    bool relative = false;
    bool started = false;
    bool playing = true;
    bool complete = false;
    bool autoKill = true;
    bool snapping = false;
    bool realTime = false;
    float duration = 0.0f;
    float delay = 0.0f;
    float position = 0.0f; // seconds played, delay included
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    int vibrato = 10;
    float elasticity = 1.0f;
    std::uint64_t createdFrame = 0;
    std::uint8_t idKind = 0; // 0 none, 1 string, 2 int
    std::string strId;
    int intId = 0;
    std::function<void(float)> floatSetter;
    std::function<void(int)> intSetter;
    std::string text, textStart, scratch;
    std::size_t textTotal = 0;
    bool rich = true;
    std::function<void()> completeFn, updateFn;
};

struct TweenSystem::Pool {
    using Kind = tween_detail::Kind;
    TweenSystem* sys = nullptr;
    // A deque keeps every tween where it is while callbacks create new ones.
    std::deque<Data> slots;
    std::vector<std::uint32_t> freeSlots;
    std::size_t alive = 0;

    // Gives null for an index past the end, a released slot or an older generation. A handle to
    // slot 3, generation 1, finds nothing once the slot is reused as generation 2.
    Data* get(std::uint32_t index, std::uint32_t gen) {
        if (index >= slots.size())
            return nullptr;
        Data& d = slots[index];
        return d.alive && d.gen == gen ? &d : nullptr;
    }

    std::uint32_t create(Kind kind, Object* target, float duration) {
        std::uint32_t idx;
        if (!freeSlots.empty()) {
            idx = freeSlots.back();
            freeSlots.pop_back();
        } else {
            slots.emplace_back();
            idx = static_cast<std::uint32_t>(slots.size() - 1);
        }
        Data& d = slots[idx];
        // Read before the reset below, which would put the generation back to 0.
        const std::uint32_t gen = d.gen + 1;
        d = Data();
        d.gen = gen;
        d.alive = true;
        d.kind = kind;
        d.target = target;
        d.linked = target != nullptr;
        // A NaN, infinite or negative duration becomes 0.
        d.duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
        d.createdFrame = sys->engine().time().frameCount;
        if (kind == Kind::TypedText || kind == Kind::Punch)
            d.ease = Ease::Linear;
        ++alive;
        return idx;
    }

    // Releasing a dead slot does nothing, so an index cannot enter freeSlots twice and be handed
    // to two tweens.
    void release(std::uint32_t idx) {
        Data& d = slots[idx];
        if (!d.alive)
            return;
        // A running callback may own the captures cleared below, so the slot stays alive and only
        // the request is recorded.
        if (d.busy) {
            d.killRequested = true;
            return;
        }
        // The generation is kept for the next create() to raise. Dropping the functions frees
        // their captures now, not when the slot is reused.
        d.alive = false;
        d.target = nullptr;
        d.completeFn = nullptr;
        d.updateFn = nullptr;
        d.floatSetter = nullptr;
        d.intSetter = nullptr;
        freeSlots.push_back(idx);
        --alive;
    }

    void capture(Data& d);
    void applyValue(Data& d, Vec4 v, float eased);
    void apply(Data& d, float eased);
    void advance(std::uint32_t idx, float dt);
    void finish(std::uint32_t idx);
    void runCallback(std::uint32_t idx, bool completion);
    void restart(Data& d);
    void complete(std::uint32_t idx);
    void kill(std::uint32_t idx, bool complete);
};

} // namespace engine
