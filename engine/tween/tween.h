// Tweens: values moved over time towards a target value by an easing curve. Fades of fade
// groups, images and texts; moves (world, local, anchored, and relative "by" moves);
// rotations by spherical interpolation; scales; punch-scales that return to the start;
// colours; slider values; integer counters; typed text; plain floats with a setter.
//
//   tween::fade(group, 1.0f, 0.5f).setDelay(1.5f).onComplete([&] { splash.setActive(false); });
//   tween::scale(realCash.transform(), 1.5f, 0.2f).setLoops(2, LoopType::Yoyo);
//
// Tweens run after the frame's routines, on game time unless set to real time, so at a time
// scale of 0 they hold. A tween made during a frame first moves in the next frame, as a wait
// started then would. A tween reads its start value when its delay has passed; relative
// tweens add their value to that start. Tweens of an object end, without completing, when
// the object is destroyed. Completed tweens are freed unless auto-kill is off (then they
// can be restarted). The default easing curve is OutQuad; typed text and punches default to
// Linear. Running tweens allocate nothing per frame.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/tween/ease.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class FadeGroup;
class Image;
class RectTransform;
class Slider;
class Text;
class Transform;
class TweenSystem;

enum class LoopType { Restart, Yoyo };

// A handle to a tween; cheap to copy, and harmless once the tween has ended.
class Tween {
public:
    Tween() = default;

    bool isActive() const; // alive (playing, paused or kept after completing)
    bool isPlaying() const;
    bool isComplete() const;
    float elapsed() const; // seconds since the tween started playing, delay included
    float duration() const;

    Tween& setEase(Ease ease);
    Tween& setDelay(float seconds);
    // loops < 0 repeats forever; each loop lasts the duration.
    Tween& setLoops(int loops, LoopType type = LoopType::Restart);
    Tween& setId(std::string_view id);
    Tween& setId(int id);
    Tween& setRealTime(bool realTime = true);
    Tween& setSnapping(bool snapping = true);
    // The end value becomes an offset from the start value.
    Tween& setRelative(bool relative = true);
    Tween& setAutoKill(bool autoKill);
    // Ends the tween when this object is destroyed (tweens of targets have it already).
    Tween& setLink(Object* object);
    Tween& onComplete(std::function<void()> fn);
    Tween& onUpdate(std::function<void()> fn);
    // Starts from this value instead of the current one, which is set at once.
    Tween& from(float v);
    Tween& from(Vec2 v);
    Tween& from(Vec3 v);
    Tween& from(Color v);

    void pause();
    void play();
    // Back to the start value, playing again, delay included.
    void restart();
    // Jumps to the end value and completes (callbacks run).
    void complete();
    void kill(bool complete = false);

private:
    friend class TweenSystem;
    Tween(TweenSystem* s, std::uint32_t index, std::uint32_t gen) : sys_(s), index_(index), gen_(gen) {}
    TweenSystem* sys_ = nullptr;
    std::uint32_t index_ = 0;
    std::uint32_t gen_ = 0;
};

namespace tween {

Tween fade(FadeGroup& group, float alpha, float duration);
Tween fade(Image& image, float alpha, float duration);
Tween fade(Text& text, float alpha, float duration);
Tween color(Image& image, Color color, float duration);
Tween color(Text& text, Color color, float duration);

Tween move(Transform& t, Vec3 position, float duration, bool snapping = false);
Tween localMove(Transform& t, Vec3 position, float duration, bool snapping = false);
Tween anchorMove(RectTransform& r, Vec2 position, float duration, bool snapping = false);
Tween moveBy(Transform& t, Vec3 delta, float duration);
Tween localMoveBy(Transform& t, Vec3 delta, float duration);

Tween rotate(Transform& t, Quat rotation, float duration);
Tween localRotate(Transform& t, Quat rotation, float duration);

Tween scale(Transform& t, Vec3 scale, float duration);
Tween scale(Transform& t, float scale, float duration);
// Shakes the scale by up to `punch` and back to where it started: vibrato oscillations per
// second, elasticity 0 stays on the punch side, 1 swings as far to the other side.
Tween punchScale(Transform& t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1.0f);

Tween value(Slider& slider, float value, float duration);
Tween counter(Text& text, int from, int to, float duration);
Tween counter(int from, int to, float duration, std::function<void(int)> setter);
// Types `to` in at a linear pace over the duration, replacing the current text character
// by character; rich-text tags appear whole.
Tween text(Text& text, std::string to, float duration, bool richText = true);
Tween to(std::function<void(float)> setter, float from, float to, float duration);

// By id; they return how many tweens they touched.
int kill(std::string_view id, bool complete = false);
int kill(int id, bool complete = false);
int restart(std::string_view id);
int restart(int id);
int complete(std::string_view id);
int pause(std::string_view id);
int play(std::string_view id);
bool isTweening(std::string_view id);
// Every tween whose target (or link) is the object.
int killTweensOf(Object& target, bool complete = false);

} // namespace tween

// The tweens of one engine; the frame runs them after the routines.
class TweenSystem final : public Subsystem {
public:
    explicit TweenSystem(Engine& engine);
    ~TweenSystem() override;
    void afterRoutines() override;

    // Tweens alive (playing, paused or kept after completing).
    std::size_t activeCount() const;

    struct Data;
    struct Pool;
    Pool& pool() { return *pool_; }
    Tween handleFor(std::uint32_t index);
    static Data* dataOf(const Tween& t);
    Engine& engine() { return engine_; }

private:
    Engine& engine_;
    std::unique_ptr<Pool> pool_;
};

} // namespace engine
