// Tween handles (what a caller holds: settings, state, control) and the factories that make
// tweens of each kind.
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_pool.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"

#include <cmath>

namespace engine {

using namespace tween_detail;

// Handles.

namespace {
// The single way from a handle to its slot. It gives null for a default handle, which has no
// system, and the generation lets the pool tell a slot's present tween from an earlier one.
TweenSystem::Data* dataOf(TweenSystem* s, std::uint32_t index, std::uint32_t gen) {
    return s ? s->pool().get(index, gen) : nullptr;
}
} // namespace

bool Tween::isActive() const {
    return dataOf(sys_, index_, gen_) != nullptr;
}

bool Tween::isPlaying() const {
    const auto* d = dataOf(sys_, index_, gen_);
    return d && d->playing;
}

// True only for a tween kept after completing, or during its completion callback; once the slot is
// freed the answer is false again.
bool Tween::isComplete() const {
    const auto* d = dataOf(sys_, index_, gen_);
    return d && d->complete;
}

// Endless tweens drop whole loops from this clock as they run, so for them the value falls back
// from time to time.
float Tween::elapsed() const {
    const auto* d = dataOf(sys_, index_, gen_);
    return d ? d->position : 0.0f;
}

float Tween::duration() const {
    const auto* d = dataOf(sys_, index_, gen_);
    return d ? d->duration : 0.0f;
}

// Shared body of the setters: changes the tween if it is still alive and returns the handle either
// way, so a chain of calls works on an ended tween too. A comma outside parentheses in body would
// split the macro argument.
#define KARVOSSA_TWEEN_SET(body)                                                                             \
    if (auto* d = dataOf(sys_, index_, gen_)) {                                                              \
        body;                                                                                                \
    }                                                                                                        \
    return *this

Tween& Tween::setEase(Ease ease) {
    KARVOSSA_TWEEN_SET(d->ease = ease);
}
Tween& Tween::setDelay(float seconds) {
    // A negative delay becomes 0, and so does an infinite one, which would never pass.
    KARVOSSA_TWEEN_SET(d->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f);
}
Tween& Tween::setLoops(int loops, LoopType type) {
    KARVOSSA_TWEEN_SET(d->loops = loops; d->loopType = type);
}
Tween& Tween::setId(std::string_view id) {
    // idKind records which of the two id fields counts, so a later setId of the other type
    // replaces this id for lookups.
    KARVOSSA_TWEEN_SET(d->idKind = 1; d->strId.assign(id));
}
Tween& Tween::setId(int id) {
    KARVOSSA_TWEEN_SET(d->idKind = 2; d->intId = id);
}
Tween& Tween::setRealTime(bool realTime) {
    KARVOSSA_TWEEN_SET(d->realTime = realTime);
}
Tween& Tween::setSnapping(bool snapping) {
    KARVOSSA_TWEEN_SET(d->snapping = snapping);
}
// Read when start and end are captured, so it has no effect on a tween that has already started.
Tween& Tween::setRelative(bool relative) {
    KARVOSSA_TWEEN_SET(d->relative = relative);
}
Tween& Tween::setAutoKill(bool autoKill) {
    KARVOSSA_TWEEN_SET(d->autoKill = autoKill);
}
Tween& Tween::setLink(Object* object) {
    // The first target stays. applyValue casts the target to the type its kind expects, so putting
    // another object in its place would break that cast. In practice this links tweens that only
    // have a setter, and null leaves them unlinked.
    KARVOSSA_TWEEN_SET(if (!d->target.wasSet()) {
        d->target = object;
        d->linked = object != nullptr;
    });
}
Tween& Tween::onComplete(std::function<void()> fn) {
    KARVOSSA_TWEEN_SET(d->completeFn = std::move(fn));
}
Tween& Tween::onUpdate(std::function<void()> fn) {
    KARVOSSA_TWEEN_SET(d->updateFn = std::move(fn));
}

#undef KARVOSSA_TWEEN_SET

namespace {
// Shared by the from() overloads. capture later prefers this value to the target's own, so it
// survives the delay. On a tween that has already started, the end stays as captured.
Tween& fromValue(Tween& t, TweenSystem* s, std::uint32_t index, std::uint32_t gen, Vec4 v) {
    if (auto* d = dataOf(s, index, gen)) {
        d->hasFrom = true;
        d->fromValue = v;
        d->start = v;
        // The start shows at once.
        if (d->kind != Kind::TypedText)
            s->pool().applyValue(*d, v, 0.0f);
    }
    return t;
}
} // namespace

Tween& Tween::from(float v) {
    return fromValue(*this, sys_, index_, gen_, {v, 0, 0, 0});
}
Tween& Tween::from(Vec2 v) {
    return fromValue(*this, sys_, index_, gen_, toVec4(v));
}
Tween& Tween::from(Vec3 v) {
    return fromValue(*this, sys_, index_, gen_, toVec4(v));
}
Tween& Tween::from(Color v) {
    return fromValue(*this, sys_, index_, gen_, toVec4(v));
}

// A completed tween is left alone here and in play, because only restart may clear its finished
// state.
void Tween::pause() {
    if (auto* d = dataOf(sys_, index_, gen_); d && !d->complete)
        d->playing = false;
}

void Tween::play() {
    if (auto* d = dataOf(sys_, index_, gen_); d && !d->complete)
        d->playing = true;
}

void Tween::restart() {
    // Also works on a completed tween that was kept, which play ignores.
    if (auto* d = dataOf(sys_, index_, gen_))
        sys_->pool().restart(*d);
}

void Tween::complete() {
    if (dataOf(sys_, index_, gen_))
        sys_->pool().complete(index_);
}

void Tween::kill(bool complete) {
    if (dataOf(sys_, index_, gen_))
        sys_->pool().kill(index_, complete);
}

// Factories.

namespace tween {

namespace {

// Uses the engine the component belongs to. A null target, as setter tweens have, fails the cast
// and falls back to the current engine, as does a component not yet attached.
TweenSystem& systemOf(Object* target) {
    if (auto* c = dynamic_cast<Component*>(target); c && c->attached())
        return c->gameObject().engine().subsystem<TweenSystem>();
    return Engine::current().subsystem<TweenSystem>();
}

Tween make(Kind kind, Object* target, Vec4 end, float duration) {
    TweenSystem& s = systemOf(target);
    const std::uint32_t idx = s.pool().create(kind, target, duration);
    // Kept as given; capture turns it into the end value, adding the start for relative tweens.
    // This is why setRelative can still follow in the same chain.
    s.pool().slots[idx].given = end;
    return s.handleFor(idx);
}

} // namespace

// Kinds with a single number carry it in x and leave the other components at zero.
Tween fade(FadeGroup& group, float alpha, float duration) {
    return make(Kind::GroupAlpha, &group, {alpha, 0, 0, 0}, duration);
}
Tween fade(Image& image, float alpha, float duration) {
    return make(Kind::ImageAlpha, &image, {alpha, 0, 0, 0}, duration);
}
Tween fade(Text& text, float alpha, float duration) {
    return make(Kind::TextAlpha, &text, {alpha, 0, 0, 0}, duration);
}
Tween color(Image& image, Color c, float duration) {
    return make(Kind::ImageColor, &image, toVec4(c), duration);
}
Tween color(Text& text, Color c, float duration) {
    return make(Kind::TextColor, &text, toVec4(c), duration);
}

Tween move(Transform& t, Vec3 position, float duration, bool snapping) {
    return make(Kind::Position, &t, toVec4(position), duration).setSnapping(snapping);
}
Tween localMove(Transform& t, Vec3 position, float duration, bool snapping) {
    return make(Kind::LocalPosition, &t, toVec4(position), duration).setSnapping(snapping);
}
Tween anchorMove(RectTransform& r, Vec2 position, float duration, bool snapping) {
    return make(Kind::Anchored, &r, toVec4(position), duration).setSnapping(snapping);
}
Tween moveBy(Transform& t, Vec3 delta, float duration) {
    // The offset is stored as the goal and added on start: a delta of 2 from y = 5 ends at 7. The
    // start is read after the delay, so moves made before then are kept.
    return make(Kind::Position, &t, toVec4(delta), duration).setRelative();
}
Tween localMoveBy(Transform& t, Vec3 delta, float duration) {
    return make(Kind::LocalPosition, &t, toVec4(delta), duration).setRelative();
}

Tween rotate(Transform& t, Quat rotation, float duration) {
    // Interpolating between rotations needs unit length, which the caller's value may not have.
    return make(Kind::Rotation, &t, toVec4(normalize(rotation)), duration);
}
Tween localRotate(Transform& t, Quat rotation, float duration) {
    return make(Kind::LocalRotation, &t, toVec4(normalize(rotation)), duration);
}

Tween scale(Transform& t, Vec3 s, float duration) {
    return make(Kind::Scale, &t, toVec4(s), duration);
}
Tween scale(Transform& t, float s, float duration) {
    return scale(t, Vec3(s), duration);
}
Tween punchScale(Transform& t, Vec3 punch, float duration, int vibrato, float elasticity) {
    Tween tw = make(Kind::Punch, &t, toVec4(punch), duration);
    if (auto* d = TweenSystem::dataOf(tw)) {
        // Even with 0, apply makes at least two half-swings.
        d->vibrato = std::max(0, vibrato);
        d->elasticity = elasticity;
    }
    return tw;
}

Tween value(Slider& slider, float v, float duration) {
    return make(Kind::SliderValue, &slider, {v, 0, 0, 0}, duration);
}

Tween counter(Text& text, int from, int to, float duration) {
    // from() writes the first number into the text at once, even when a delay follows. The numbers
    // pass through float, which is exact for integers up to 16777216.
    return make(Kind::CounterText, &text, {static_cast<float>(to), 0, 0, 0}, duration)
        .from(static_cast<float>(from));
}

Tween counter(int from, int to, float duration, std::function<void(int)> setter) {
    Tween t = make(Kind::Int, nullptr, {static_cast<float>(to), 0, 0, 0}, duration);
    if (auto* d = TweenSystem::dataOf(t))
        d->intSetter = std::move(setter);
    // Must come after the setter is stored, because from() calls it at once with the start value.
    return t.from(static_cast<float>(from));
}

Tween text(Text& text, std::string to, float duration, bool richText) {
    // The end vector stays empty because this kind takes its goal from the text stored below; the
    // old text is read when the tween starts.
    Tween t = make(Kind::TypedText, &text, {}, duration);
    if (auto* d = TweenSystem::dataOf(t)) {
        d->text = std::move(to);
        d->rich = richText;
    }
    return t;
}

Tween to(std::function<void(float)> setter, float from, float to, float duration) {
    Tween t = make(Kind::Float, nullptr, {to, 0, 0, 0}, duration);
    if (auto* d = TweenSystem::dataOf(t))
        d->floatSetter = std::move(setter);
    // As in counter, the setter is in place by now and gets the start value immediately.
    return t.from(from);
}

namespace {

struct IdMatch {
    std::uint8_t kind;
    std::string_view s;
    int i;
    bool operator()(const TweenSystem::Data& d) const {
        // The kind is compared first, so the text id "3" and the number 3 never match each other,
        // and a tween without a matching id kind is passed over.
        return d.idKind == kind && (kind == 1 ? d.strId == s : d.intId == i);
    }
};

// Runs act on each living tween that matches and returns how many there were, whether or not act
// changed anything.
template <class Match, class Act> int forEach(const Match& match, Act&& act) {
    // Without an engine there are no tweens to touch, so callers get 0 and need no check of their
    // own.
    if (!Engine::hasCurrent())
        return 0;
    TweenSystem::Pool& p = Engine::current().subsystem<TweenSystem>().pool();
    int n = 0;
    // Goes by index and reads the size each time, because act may run callbacks that add slots;
    // tweens added further on are tested as well.
    for (std::uint32_t i = 0; i < p.slots.size(); ++i) {
        TweenSystem::Data& d = p.slots[i];
        // Tweens already waiting to be killed are neither touched nor counted.
        if (d.alive && !d.killRequested && match(d)) {
            act(p, i);
            ++n;
        }
    }
    return n;
}

} // namespace

int kill(std::string_view id, bool complete) {
    return forEach(IdMatch{1, id, 0}, [&](TweenSystem::Pool& p, std::uint32_t i) { p.kill(i, complete); });
}
int kill(int id, bool complete) {
    return forEach(IdMatch{2, {}, id}, [&](TweenSystem::Pool& p, std::uint32_t i) { p.kill(i, complete); });
}
int restart(std::string_view id) {
    // Includes paused and kept completed tweens, which start playing again.
    return forEach(IdMatch{1, id, 0}, [](TweenSystem::Pool& p, std::uint32_t i) { p.restart(p.slots[i]); });
}
int restart(int id) {
    return forEach(IdMatch{2, {}, id}, [](TweenSystem::Pool& p, std::uint32_t i) { p.restart(p.slots[i]); });
}
int complete(std::string_view id) {
    return forEach(IdMatch{1, id, 0}, [](TweenSystem::Pool& p, std::uint32_t i) { p.complete(i); });
}
int pause(std::string_view id) {
    // Tweens already paused or completed are counted too, though nothing changes for them.
    return forEach(IdMatch{1, id, 0}, [](TweenSystem::Pool& p, std::uint32_t i) {
        if (!p.slots[i].complete)
            p.slots[i].playing = false;
    });
}
int play(std::string_view id) {
    return forEach(IdMatch{1, id, 0}, [](TweenSystem::Pool& p, std::uint32_t i) {
        if (!p.slots[i].complete)
            p.slots[i].playing = true;
    });
}
bool isTweening(std::string_view id) {
    // The empty action leaves just the count, so a paused tween, or a completed one that was kept,
    // also answers true.
    return forEach(IdMatch{1, id, 0}, [](TweenSystem::Pool&, std::uint32_t) {}) > 0;
}
int killTweensOf(Object& target, bool complete) {
    // One comparison covers targets and links, since setLink stores its object in the same field.
    // Setter tweens without a link hold null and never match.
    return forEach([&](const TweenSystem::Data& d) { return d.target.get() == &target; },
                   [&](TweenSystem::Pool& p, std::uint32_t i) { p.kill(i, complete); });
}

} // namespace tween

} // namespace engine
