/*
 * Builds a live tween from settings stored on a component. create gets a tween from makeTween,
 * lays the settings over it, ties its completion to the component's event and keeps the handle.
 * awake does this first, and play and restart repeat it when the handle is no longer active, so a
 * freed tween can be used again. The ById calls forward to the components on the same object whose
 * id matches, and the closing block registers fields and operations for reflection.
 */
#include "engine/tween/tween_animation.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
// Gives the error text in create its ending. Types that animate the Transform need no further
// component and fall to the empty string.
const char* needs(TweenAnimationType t) {
    switch (t) {
    case TweenAnimationType::AnchorMove:
        return "AnchorMove (needs a RectTransform)";
    case TweenAnimationType::Fade:
        return "Fade (needs a FadeGroup, Image or Text)";
    case TweenAnimationType::Color:
        return "Color (needs an Image or Text)";
    case TweenAnimationType::Value:
        return "Value (needs a Slider)";
    default:
        return "";
    }
}
} // namespace

// Returns a default, inactive handle when the object lacks the component the type needs; create
// turns that into an error.
Tween TweenAnimation::makeTween() {
    GameObject& g = gameObject();
    Transform& t = transform();
    Tween tw;
    switch (animationType) {
    case TweenAnimationType::Move:
        // In the from case the present position becomes the goal and endValueV3 the start, which
        // from() writes at once: an object at x = 3 with end value 10 jumps to 10 and travels back
        // to 3.
        tw = isFrom ? tween::move(t, t.position(), duration).from(endValueV3)
                    : tween::move(t, endValueV3, duration);
        break;
    case TweenAnimationType::LocalMove:
        tw = isFrom ? tween::localMove(t, t.localPosition(), duration).from(endValueV3)
                    : tween::localMove(t, endValueV3, duration);
        break;
    case TweenAnimationType::AnchorMove:
        if (auto* r = g.getComponent<RectTransform>()) {
            const Vec2 end(endValueV3);
            tw = isFrom ? tween::anchorMove(*r, r->anchoredPosition(), duration).from(end)
                        : tween::anchorMove(*r, end, duration);
        }
        break;
    case TweenAnimationType::Rotate:
        // from() takes no rotation, so that case is done by hand: the present rotation is read as
        // the goal first, and only then is the object turned. The tween picks up the turned
        // rotation as its start when its delay has passed. Swapping the two steps would make start
        // and goal equal.
        tw =
            isFrom ? tween::rotate(t, t.rotation(), duration) : tween::rotate(t, euler(endValueV3), duration);
        if (isFrom)
            t.setRotation(euler(endValueV3));
        break;
    case TweenAnimationType::LocalRotate:
        // Same order as for Rotate: read the goal, then turn the object.
        tw = isFrom ? tween::localRotate(t, t.localRotation(), duration)
                    : tween::localRotate(t, euler(endValueV3), duration);
        if (isFrom)
            t.setLocalRotation(euler(endValueV3));
        break;
    case TweenAnimationType::Scale:
        tw = isFrom ? tween::scale(t, t.localScale(), duration).from(endValueV3)
                    : tween::scale(t, endValueV3, duration);
        break;
    case TweenAnimationType::PunchScale:
        // isFrom plays no part here, since a punch ends where it began.
        tw = tween::punchScale(t, endValueV3, duration, vibrato, elasticity);
        break;
    case TweenAnimationType::Fade:
        // The first component found wins: with both a FadeGroup and an Image on the object, the
        // group's alpha is animated and the image's colour is left alone.
        if (auto* fg = g.getComponent<FadeGroup>())
            tw = isFrom ? tween::fade(*fg, fg->alpha, duration).from(endValueFloat)
                        : tween::fade(*fg, endValueFloat, duration);
        else if (auto* im = g.getComponent<Image>())
            tw = isFrom ? tween::fade(*im, im->color.a, duration).from(endValueFloat)
                        : tween::fade(*im, endValueFloat, duration);
        else if (auto* tx = g.getComponent<Text>())
            tw = isFrom ? tween::fade(*tx, tx->color.a, duration).from(endValueFloat)
                        : tween::fade(*tx, endValueFloat, duration);
        break;
    case TweenAnimationType::Color:
        // Image is tried before Text, as for fades.
        if (auto* im = g.getComponent<Image>())
            tw = isFrom ? tween::color(*im, im->color, duration).from(endValueColor)
                        : tween::color(*im, endValueColor, duration);
        else if (auto* tx = g.getComponent<Text>())
            tw = isFrom ? tween::color(*tx, tx->color, duration).from(endValueColor)
                        : tween::color(*tx, endValueColor, duration);
        break;
    case TweenAnimationType::Value:
        if (auto* s = g.getComponent<Slider>())
            tw = isFrom ? tween::value(*s, s->value(), duration).from(endValueFloat)
                        : tween::value(*s, endValueFloat, duration);
        break;
    }
    return tw;
}

// Returns false, leaving the old handle in place, when there is nothing to animate.
bool TweenAnimation::create() {
    GameObject& g = gameObject();
    Tween tw = makeTween();
    if (!tw.isActive()) {
        Log::error("TweenAnimation \"" + id + "\" on " + g.path() + ": nothing to animate for " +
                   needs(animationType));
        return false;
    }
    // A new tween first moves in the next frame, so these settings are in place before its first
    // step. The component's ease replaces the default of the kind, so a punch does not stay Linear
    // unless ease says so.
    tw.setId(id).setDelay(delay).setEase(ease).setLoops(loops, loopType).setAutoKill(autoKill);
    tw.setRealTime(useRealTime).setSnapping(snapping).setLink(this);
    // Left out in the from case, where the goal is already an absolute value: going from 10 to a
    // present 3 would otherwise end at 10 + 3 = 13.
    if (isRelative && !isFrom)
        tw.setRelative();
    // The callback is stored in the tween, so it holds a Ref and checks it when called instead of
    // relying on this being alive.
    Ref<TweenAnimation> self(this);
    tw.onComplete([self] {
        if (TweenAnimation* a = self.get())
            a->onComplete.invoke();
    });
    // The paused tween stays in the pool until play or restart sets it going.
    if (!autoPlay)
        tw.pause();
    tween_ = tw;
    return true;
}

void TweenAnimation::awake() {
    create();
}

// The tween is bound to the object it animates, which can outlive this component, so it has to be
// ended here.
void TweenAnimation::onDestroy() {
    tween_.kill();
}

void TweenAnimation::play() {
    if (!tween_.isActive()) {
        // create may leave the new tween paused when autoPlay is off, hence the extra play.
        if (create())
            tween_.play();
        return;
    }
    // Resumes a paused tween. One that has completed and was kept stays at its end; it takes
    // restart to run it again.
    tween_.play();
}

void TweenAnimation::pause() {
    tween_.pause();
}

void TweenAnimation::restart() {
    // A tween made anew reads its start from the object as it is now, while one that was kept goes
    // back to the start it captured earlier.
    if (!tween_.isActive()) {
        if (create())
            tween_.play();
        return;
    }
    tween_.restart();
}

// Jumps to the final value and so raises onComplete; without an active tween nothing happens.
void TweenAnimation::complete() {
    tween_.complete();
}
// Ends the tween where it stands, without onComplete. The handle is then inactive, so the next
// play or restart builds a new one.
void TweenAnimation::kill() {
    tween_.kill();
}

// Components sharing an id are restarted together, and one whose tween was freed builds it again;
// an id without a match does nothing.
void TweenAnimation::restartById(const std::string& tweenId) {
    for (TweenAnimation* a : gameObject().getComponents<TweenAnimation>())
        if (a->id == tweenId)
            a->restart();
}

void TweenAnimation::playById(const std::string& tweenId) {
    for (TweenAnimation* a : gameObject().getComponents<TweenAnimation>())
        if (a->id == tweenId)
            a->play();
}

// Unlike the two above, this never builds a tween; a freed one is left as it is.
void TweenAnimation::pauseById(const std::string& tweenId) {
    for (TweenAnimation* a : gameObject().getComponents<TweenAnimation>())
        if (a->id == tweenId)
            a->pause();
}

KARVOSSA_REFLECT(TweenAnimation) {
    // The numbers here and in the next list must follow the declaration order of the two enums.
    reflect::Enum<LoopType>("LoopType", {{"Restart", 0}, {"Yoyo", 1}});
    reflect::Enum<TweenAnimationType>("TweenAnimationType", {{"Move", 0},
                                                             {"LocalMove", 1},
                                                             {"AnchorMove", 2},
                                                             {"Rotate", 3},
                                                             {"LocalRotate", 4},
                                                             {"Scale", 5},
                                                             {"PunchScale", 6},
                                                             {"Fade", 7},
                                                             {"Color", 8},
                                                             {"Value", 9}});
    // The running tween is not among the fields: it is built again from them in awake.
    reflect::Class<TweenAnimation>("TweenAnimation")
        .base<Behaviour>()
        .field("id", &TweenAnimation::id)
        .field("animationType", &TweenAnimation::animationType)
        .field("endValueV3", &TweenAnimation::endValueV3)
        .field("endValueFloat", &TweenAnimation::endValueFloat)
        .field("endValueColor", &TweenAnimation::endValueColor)
        .field("duration", &TweenAnimation::duration)
        .field("delay", &TweenAnimation::delay)
        .field("ease", &TweenAnimation::ease)
        .field("loops", &TweenAnimation::loops)
        .field("loopType", &TweenAnimation::loopType)
        .field("isRelative", &TweenAnimation::isRelative)
        .field("isFrom", &TweenAnimation::isFrom)
        .field("autoPlay", &TweenAnimation::autoPlay)
        .field("autoKill", &TweenAnimation::autoKill)
        .field("useRealTime", &TweenAnimation::useRealTime)
        .field("snapping", &TweenAnimation::snapping)
        .field("vibrato", &TweenAnimation::vibrato)
        .field("elasticity", &TweenAnimation::elasticity)
        .field("onComplete", &TweenAnimation::onComplete)
        .op("Play", &TweenAnimation::play)
        .op("Pause", &TweenAnimation::pause)
        .op("Restart", &TweenAnimation::restart)
        .op("Complete", &TweenAnimation::complete)
        .op("Kill", &TweenAnimation::kill)
        .op("RestartById", &TweenAnimation::restartById)
        .op("PlayById", &TweenAnimation::playById)
        .op("PauseById", &TweenAnimation::pauseById);
}

} // namespace engine
