/*
 * Drives the pool of tweens once per frame. afterRoutines hands each playing tween to advance,
 * which moves its clock, captures start and end once the delay has passed, works out loop and
 * progress, and sends the eased progress through apply to applyValue, which writes to the target
 * or calls a setter. User callbacks run in the middle of this and may restart, complete or kill
 * the tween, so its flags are read again after each callback.
 */
#include "engine/tween/tween.h"
#include "engine/tween/tween_pool.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"

#include <charconv>
#include <cmath>
#include <deque>
#include <vector>

namespace engine {

using namespace tween_detail;

// Fixes the start and end values from the target's present state. Kinds that have nothing to read,
// such as Float, Int and CounterText, keep fromValue as their start.
void TweenSystem::Pool::capture(Data& d) {
    Object* o = d.target.get();
    Vec4 cur = d.fromValue;
    switch (d.kind) {
    case Kind::GroupAlpha:
        cur.x = static_cast<FadeGroup*>(o)->alpha;
        break;
    case Kind::ImageAlpha:
    case Kind::TextAlpha:
        cur.x = static_cast<Graphic*>(o)->color.a;
        break;
    case Kind::ImageColor:
    case Kind::TextColor:
        cur = toVec4(static_cast<Graphic*>(o)->color);
        break;
    case Kind::Position:
        cur = toVec4(static_cast<Transform*>(o)->position());
        break;
    case Kind::LocalPosition:
        cur = toVec4(static_cast<Transform*>(o)->localPosition());
        break;
    case Kind::Anchored:
        cur = toVec4(static_cast<RectTransform*>(o)->anchoredPosition());
        break;
    case Kind::Rotation:
        cur = toVec4(static_cast<Transform*>(o)->rotation());
        break;
    case Kind::LocalRotation:
        cur = toVec4(static_cast<Transform*>(o)->localRotation());
        break;
    case Kind::Scale:
    case Kind::Punch:
        cur = toVec4(static_cast<Transform*>(o)->localScale());
        break;
    case Kind::SliderValue:
        cur.x = static_cast<Slider*>(o)->value();
        break;
    case Kind::TypedText: {
        Text* t = static_cast<Text*>(o);
        d.textStart = t->text;
        d.textTotal = visibleLength(d.text, d.rich);
        // Room for the new text plus the rest of the old one, so that typing steps seldom have to
        // grow the string.
        t->text.reserve(d.text.size() + d.textStart.size() + 32);
        break;
    }
    default:
        break;
    }
    d.start = d.hasFrom ? d.fromValue : cur;
    // Adding quaternion components does not combine rotations, so for the rotation kinds the given
    // value stays the absolute goal even when relative is set.
    const bool additive = d.relative && d.kind != Kind::Rotation && d.kind != Kind::LocalRotation;
    d.end = additive ? d.start + d.given : d.given;
}

// Also called by the from() setters before the tween has started, so it must not rely on captured
// values for the kinds they use. Only typed text reads eased; the other kinds take the finished
// value in v.
void TweenSystem::Pool::applyValue(Data& d, Vec4 v, float eased) {
    Object* o = d.target.get();
    if (d.linked && !o)
        return;
    switch (d.kind) {
    case Kind::Float:
        if (d.floatSetter)
            d.floatSetter(v.x);
        break;
    case Kind::Int:
        // Rounds to the nearest integer, halves away from zero: 2.5 is passed on as 3.
        if (d.intSetter)
            d.intSetter(static_cast<int>(std::lround(v.x)));
        break;
    case Kind::GroupAlpha:
        static_cast<FadeGroup*>(o)->alpha = v.x;
        break;
    case Kind::ImageAlpha:
    case Kind::TextAlpha:
        static_cast<Graphic*>(o)->color.a = v.x;
        break;
    case Kind::ImageColor:
    case Kind::TextColor:
        static_cast<Graphic*>(o)->color = Color(v.x, v.y, v.z, v.w);
        break;
    case Kind::Position:
        static_cast<Transform*>(o)->setPosition(Vec3(v));
        break;
    case Kind::LocalPosition:
        static_cast<Transform*>(o)->setLocalPosition(Vec3(v));
        break;
    case Kind::Anchored:
        static_cast<RectTransform*>(o)->setAnchoredPosition(Vec2(v));
        break;
    case Kind::Rotation:
        static_cast<Transform*>(o)->setRotation(normalize(toQuat(v)));
        break;
    case Kind::LocalRotation:
        static_cast<Transform*>(o)->setLocalRotation(normalize(toQuat(v)));
        break;
    case Kind::Scale:
    case Kind::Punch:
        static_cast<Transform*>(o)->setLocalScale(Vec3(v));
        break;
    case Kind::SliderValue:
        static_cast<Slider*>(o)->setValue(v.x);
        break;
    case Kind::CounterText: {
        char buf[24];
        // to_chars writes no terminator, so the length comes from the returned pointer. 24
        // characters hold a 64-bit number with its sign.
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, std::lround(v.x));
        static_cast<Text*>(o)->text.assign(buf, ec == std::errc() ? static_cast<std::size_t>(p - buf) : 0);
        break;
    }
    case Kind::TypedText: {
        Text* t = static_cast<Text*>(o);
        // The small addend keeps a product such as 2.99999 from being cut to 2, and the clamp
        // keeps a negative number out of the unsigned cast. With 10 characters at 0.35, 3.5001
        // shows 3.
        const float shown = clamp01(eased) * static_cast<float>(d.textTotal) + 1e-4f;
        const std::size_t n = std::min(d.textTotal, static_cast<std::size_t>(shown));
        visiblePrefix(d.text, n, d.rich, t->text);
        // The part of the old text not yet typed over follows the new prefix: "abc" turning into
        // "xyz" reads "xbc" after one character.
        if (!d.textStart.empty()) {
            visibleSuffix(d.textStart, n, d.rich, d.scratch);
            t->text.append(d.scratch);
        }
        break;
    }
    }
}

void TweenSystem::Pool::apply(Data& d, float eased) {
    Vec4 v;
    switch (d.kind) {
    case Kind::Rotation:
    case Kind::LocalRotation:
        // Interpolates along the arc between the two rotations; a componentwise blend would turn
        // at an uneven rate.
        v = toVec4(slerp(toQuat(d.start), toQuat(d.end), eased));
        break;
    case Kind::Punch: {
        // Half-swings of shrinking size: toward the punch, then back past the start by the
        // elasticity, ending exactly at the start.
        const int swings = std::max(2, static_cast<int>(static_cast<float>(d.vibrato) * d.duration));
        const float t = clamp01(eased);
        // With vibrato 10 and duration 0.5 there are 5 half-swings: t = 0.1 gives 1 * 0.9 = 0.9,
        // and t = 0.3 gives -0.7 before elasticity scales it.
        float off = std::sin(kPi * static_cast<float>(swings) * t) * (1.0f - t);
        if (off < 0.0f)
            off *= clamp01(d.elasticity);
        // For a punch, end is the size of the swing and not a destination: scale 1 with punch 0.2
        // and off 0.9 gives 1.18.
        v = t >= 1.0f ? d.start : d.start + d.end * off;
        break;
    }
    default:
        v = d.start + (d.end - d.start) * eased;
        break;
    }
    if (d.snapping)
        v = glm::round(v);
    applyValue(d, v, eased);
}

// Slots must keep their address while the function runs, since it may create tweens and d is used
// again afterwards.
void TweenSystem::Pool::runCallback(std::uint32_t idx, bool completion) {
    Data& d = slots[idx];
    const std::function<void()>& fn = completion ? d.completeFn : d.updateFn;
    if (!fn)
        return;
    d.busy = true;
    fn();
    d.busy = false;
}

void TweenSystem::Pool::finish(std::uint32_t idx) {
    Data& d = slots[idx];
    // Set before the callback, because a restart inside it clears complete again, and that is how
    // the test below tells a restarted tween from a finished one.
    d.complete = true;
    d.playing = false;
    runCallback(idx, true);
    // The callback may have restarted the tween (then it plays on) or killed it.
    if (d.killRequested || (d.complete && d.autoKill)) {
        d.killRequested = false;
        release(idx);
    }
}

void TweenSystem::Pool::advance(std::uint32_t idx, float dt) {
    Data& d = slots[idx];
    // A tween that has not started goes on even with dt 0, so one without a delay still captures
    // and shows its first value while game time stands still.
    if (dt <= 0.0f && d.started)
        return;
    d.position += dt;
    if (d.position < d.delay)
        return;
    // Happens once; later loops and restarts reuse the captured start and end.
    if (!d.started) {
        capture(d);
        d.started = true;
    }
    const float active = d.position - d.delay;
    const int loops = d.loops == 0 ? 1 : d.loops;
    bool finished = false;
    int loop = 0;
    float p = 1.0f;
    // Ends at once on the last loop with p left at 1, which also avoids dividing by zero. This
    // holds for endless loops too.
    if (d.duration <= 0.0f) {
        finished = true;
        loop = loops > 0 ? loops - 1 : 0;
    } else {
        // With duration 0.5 and 1.2 seconds active, loop is 2 and p is (1.2 - 1.0) / 0.5 = 0.4.
        loop = static_cast<int>(std::floor(active / d.duration));
        if (loops > 0 && loop >= loops) {
            finished = true;
            loop = loops - 1;
        } else {
            p = (active - static_cast<float>(loop) * d.duration) / d.duration;
            if (loops < 0 && loop >= 2) {
                // Endless tweens keep their clock small; an even number of loops keeps yoyo's side.
                const int drop = loop - loop % 2;
                d.position -= static_cast<float>(drop) * d.duration;
                loop -= drop;
            }
        }
    }
    // Reversed before easing, so the way back retraces the same curve.
    if (d.loopType == LoopType::Yoyo && loop % 2 == 1)
        p = 1.0f - p;
    apply(d, evaluateEase(d.ease, p));
    runCallback(idx, false);
    if (d.killRequested) {
        d.killRequested = false;
        release(idx);
        return;
    }
    // The update callback may have completed the tween already; finishing twice would run the
    // completion callback again.
    if (finished && !d.complete)
        finish(idx);
}

void TweenSystem::Pool::restart(Data& d) {
    d.position = 0.0f;
    d.complete = false;
    d.playing = true;
    // Counts as made this frame, so afterRoutines first moves it in the next one.
    d.createdFrame = sys->engine().time().frameCount;
    // A tween that never started has no captured start to go back to.
    if (d.started)
        apply(d, 0.0f);
}

void TweenSystem::Pool::complete(std::uint32_t idx) {
    Data& d = slots[idx];
    if (!d.alive || d.complete)
        return;
    // The end can depend on the start when the tween is relative, so it must be captured before
    // jumping there.
    if (!d.started) {
        capture(d);
        d.started = true;
    }
    const int loops = d.loops == 0 ? 1 : d.loops;
    // A yoyo with an even number of loops comes to rest at its start: for 2 loops, (2 - 1) % 2 is
    // 1. An endless one goes to its end value.
    const bool atStart = d.loopType == LoopType::Yoyo && loops > 0 && (loops - 1) % 2 == 1;
    apply(d, atStart ? 0.0f : 1.0f);
    finish(idx);
}

void TweenSystem::Pool::kill(std::uint32_t idx, bool completeFirst) {
    if (completeFirst)
        complete(idx);
    release(idx);
}

TweenSystem::TweenSystem(Engine& engine) : engine_(engine), pool_(std::make_unique<Pool>()) {
    pool_->sys = this;
}

// Defined here because destroying the unique_ptr needs the full Pool type, which the header only
// declares.
TweenSystem::~TweenSystem() = default;

Tween TweenSystem::handleFor(std::uint32_t index) {
    return Tween(this, index, pool_->slots[index].gen);
}

TweenSystem::Data* TweenSystem::dataOf(const Tween& t) {
    return t.sys_ ? t.sys_->pool_->get(t.index_, t.gen_) : nullptr;
}

std::size_t TweenSystem::activeCount() const {
    return pool_->alive;
}

void TweenSystem::afterRoutines() {
    Pool& p = *pool_;
    const TimeState& t = engine_.time();
    // Taken before the loop, so slots added by callbacks are not visited in this pass.
    const std::size_t n = p.slots.size();
    for (std::size_t i = 0; i < n; ++i) {
        Data& d = p.slots[i];
        if (!d.alive)
            continue;
        // Tested before playing, so a paused tween is freed too when its object is gone, and no
        // callback runs.
        if (d.linked && !d.target) {
            p.release(static_cast<std::uint32_t>(i));
            continue;
        }
        if (!d.playing || d.createdFrame == t.frameCount)
            continue;
        p.advance(static_cast<std::uint32_t>(i), d.realTime ? t.unscaledDeltaTime : t.deltaTime);
    }
}

} // namespace engine
