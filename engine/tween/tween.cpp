#include "engine/tween/tween.h"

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

namespace {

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

Vec4 toVec4(Vec2 v) {
    return {v.x, v.y, 0.0f, 0.0f};
}
Vec4 toVec4(Vec3 v) {
    return {v.x, v.y, v.z, 0.0f};
}
Vec4 toVec4(Color c) {
    return {c.r, c.g, c.b, c.a};
}
Vec4 toVec4(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat toQuat(Vec4 v) {
    return Quat(v.w, v.x, v.y, v.z);
}

constexpr float kPi = 3.14159265358979f;

} // namespace

struct TweenSystem::Data {
    std::uint32_t gen = 0;
    bool alive = false;
    bool busy = false; // a callback of this tween is running
    bool killRequested = false;
    Kind kind = Kind::Float;
    Ref<Object> target;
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
    TweenSystem* sys = nullptr;
    // A deque keeps every tween where it is while callbacks create new ones.
    std::deque<Data> slots;
    std::vector<std::uint32_t> freeSlots;
    std::size_t alive = 0;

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
        const std::uint32_t gen = d.gen + 1;
        d = Data();
        d.gen = gen;
        d.alive = true;
        d.kind = kind;
        d.target = target;
        d.linked = target != nullptr;
        d.duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
        d.createdFrame = sys->engine().time().frameCount;
        if (kind == Kind::TypedText || kind == Kind::Punch)
            d.ease = Ease::Linear;
        ++alive;
        return idx;
    }

    void release(std::uint32_t idx) {
        Data& d = slots[idx];
        if (!d.alive)
            return;
        if (d.busy) {
            d.killRequested = true;
            return;
        }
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
        t->text.reserve(d.text.size() + d.textStart.size() + 32);
        break;
    }
    default:
        break;
    }
    d.start = d.hasFrom ? d.fromValue : cur;
    const bool additive = d.relative && d.kind != Kind::Rotation && d.kind != Kind::LocalRotation;
    d.end = additive ? d.start + d.given : d.given;
}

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
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, std::lround(v.x));
        static_cast<Text*>(o)->text.assign(buf, ec == std::errc() ? static_cast<std::size_t>(p - buf) : 0);
        break;
    }
    case Kind::TypedText: {
        Text* t = static_cast<Text*>(o);
        const float shown = clamp01(eased) * static_cast<float>(d.textTotal) + 1e-4f;
        const std::size_t n = std::min(d.textTotal, static_cast<std::size_t>(shown));
        visiblePrefix(d.text, n, d.rich, t->text);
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
        v = toVec4(slerp(toQuat(d.start), toQuat(d.end), eased));
        break;
    case Kind::Punch: {
        // Half-swings of shrinking size: toward the punch, then back past the start by the
        // elasticity, ending exactly at the start.
        const int swings = std::max(2, static_cast<int>(static_cast<float>(d.vibrato) * d.duration));
        const float t = clamp01(eased);
        float off = std::sin(kPi * static_cast<float>(swings) * t) * (1.0f - t);
        if (off < 0.0f)
            off *= clamp01(d.elasticity);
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
    if (dt <= 0.0f && d.started)
        return;
    d.position += dt;
    if (d.position < d.delay)
        return;
    if (!d.started) {
        capture(d);
        d.started = true;
    }
    const float active = d.position - d.delay;
    const int loops = d.loops == 0 ? 1 : d.loops;
    bool finished = false;
    int loop = 0;
    float p = 1.0f;
    if (d.duration <= 0.0f) {
        finished = true;
        loop = loops > 0 ? loops - 1 : 0;
    } else {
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
    if (d.loopType == LoopType::Yoyo && loop % 2 == 1)
        p = 1.0f - p;
    apply(d, evaluateEase(d.ease, p));
    runCallback(idx, false);
    if (d.killRequested) {
        d.killRequested = false;
        release(idx);
        return;
    }
    if (finished && !d.complete)
        finish(idx);
}

void TweenSystem::Pool::restart(Data& d) {
    d.position = 0.0f;
    d.complete = false;
    d.playing = true;
    d.createdFrame = sys->engine().time().frameCount;
    if (d.started)
        apply(d, 0.0f);
}

void TweenSystem::Pool::complete(std::uint32_t idx) {
    Data& d = slots[idx];
    if (!d.alive || d.complete)
        return;
    if (!d.started) {
        capture(d);
        d.started = true;
    }
    const int loops = d.loops == 0 ? 1 : d.loops;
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
    const std::size_t n = p.slots.size();
    for (std::size_t i = 0; i < n; ++i) {
        Data& d = p.slots[i];
        if (!d.alive)
            continue;
        if (d.linked && !d.target) {
            p.release(static_cast<std::uint32_t>(i));
            continue;
        }
        if (!d.playing || d.createdFrame == t.frameCount)
            continue;
        p.advance(static_cast<std::uint32_t>(i), d.realTime ? t.unscaledDeltaTime : t.deltaTime);
    }
}

// Handles.

namespace {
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

bool Tween::isComplete() const {
    const auto* d = dataOf(sys_, index_, gen_);
    return d && d->complete;
}

float Tween::elapsed() const {
    const auto* d = dataOf(sys_, index_, gen_);
    return d ? d->position : 0.0f;
}

float Tween::duration() const {
    const auto* d = dataOf(sys_, index_, gen_);
    return d ? d->duration : 0.0f;
}

#define KARVOSSA_TWEEN_SET(body)                                                                             \
    if (auto* d = dataOf(sys_, index_, gen_)) {                                                              \
        body;                                                                                                \
    }                                                                                                        \
    return *this

Tween& Tween::setEase(Ease ease) {
    KARVOSSA_TWEEN_SET(d->ease = ease);
}
Tween& Tween::setDelay(float seconds) {
    KARVOSSA_TWEEN_SET(d->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f);
}
Tween& Tween::setLoops(int loops, LoopType type) {
    KARVOSSA_TWEEN_SET(d->loops = loops; d->loopType = type);
}
Tween& Tween::setId(std::string_view id) {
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
Tween& Tween::setRelative(bool relative) {
    KARVOSSA_TWEEN_SET(d->relative = relative);
}
Tween& Tween::setAutoKill(bool autoKill) {
    KARVOSSA_TWEEN_SET(d->autoKill = autoKill);
}
Tween& Tween::setLink(Object* object) {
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

void Tween::pause() {
    if (auto* d = dataOf(sys_, index_, gen_); d && !d->complete)
        d->playing = false;
}

void Tween::play() {
    if (auto* d = dataOf(sys_, index_, gen_); d && !d->complete)
        d->playing = true;
}

void Tween::restart() {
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

TweenSystem& systemOf(Object* target) {
    if (auto* c = dynamic_cast<Component*>(target); c && c->attached())
        return c->gameObject().engine().subsystem<TweenSystem>();
    return Engine::current().subsystem<TweenSystem>();
}

Tween make(Kind kind, Object* target, Vec4 end, float duration) {
    TweenSystem& s = systemOf(target);
    const std::uint32_t idx = s.pool().create(kind, target, duration);
    s.pool().slots[idx].given = end;
    return s.handleFor(idx);
}

} // namespace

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
    return make(Kind::Position, &t, toVec4(delta), duration).setRelative();
}
Tween localMoveBy(Transform& t, Vec3 delta, float duration) {
    return make(Kind::LocalPosition, &t, toVec4(delta), duration).setRelative();
}

Tween rotate(Transform& t, Quat rotation, float duration) {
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
        d->vibrato = std::max(0, vibrato);
        d->elasticity = elasticity;
    }
    return tw;
}

Tween value(Slider& slider, float v, float duration) {
    return make(Kind::SliderValue, &slider, {v, 0, 0, 0}, duration);
}

Tween counter(Text& text, int from, int to, float duration) {
    return make(Kind::CounterText, &text, {static_cast<float>(to), 0, 0, 0}, duration)
        .from(static_cast<float>(from));
}

Tween counter(int from, int to, float duration, std::function<void(int)> setter) {
    Tween t = make(Kind::Int, nullptr, {static_cast<float>(to), 0, 0, 0}, duration);
    if (auto* d = TweenSystem::dataOf(t))
        d->intSetter = std::move(setter);
    return t.from(static_cast<float>(from));
}

Tween text(Text& text, std::string to, float duration, bool richText) {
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
    return t.from(from);
}

namespace {

struct IdMatch {
    std::uint8_t kind;
    std::string_view s;
    int i;
    bool operator()(const TweenSystem::Data& d) const {
        return d.idKind == kind && (kind == 1 ? d.strId == s : d.intId == i);
    }
};

template <class Match, class Act> int forEach(const Match& match, Act&& act) {
    if (!Engine::hasCurrent())
        return 0;
    TweenSystem::Pool& p = Engine::current().subsystem<TweenSystem>().pool();
    int n = 0;
    for (std::uint32_t i = 0; i < p.slots.size(); ++i) {
        TweenSystem::Data& d = p.slots[i];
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
    return forEach(IdMatch{1, id, 0}, [](TweenSystem::Pool& p, std::uint32_t i) { p.restart(p.slots[i]); });
}
int restart(int id) {
    return forEach(IdMatch{2, {}, id}, [](TweenSystem::Pool& p, std::uint32_t i) { p.restart(p.slots[i]); });
}
int complete(std::string_view id) {
    return forEach(IdMatch{1, id, 0}, [](TweenSystem::Pool& p, std::uint32_t i) { p.complete(i); });
}
int pause(std::string_view id) {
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
    return forEach(IdMatch{1, id, 0}, [](TweenSystem::Pool&, std::uint32_t) {}) > 0;
}
int killTweensOf(Object& target, bool complete) {
    return forEach([&](const TweenSystem::Data& d) { return d.target.get() == &target; },
                   [&](TweenSystem::Pool& p, std::uint32_t i) { p.kill(i, complete); });
}

} // namespace tween

} // namespace engine
