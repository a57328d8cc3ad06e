/*
 * Gives scripts the steps that play the game as a player would, and two expectations that check
 * the result. Each step validates its values, resolves its target or input by name, and acts
 * through the interface or input system; a problem becomes a failure message in the returned
 * Outcome. Steps that last, such as a drag or a held key, return an Outcome whose done function
 * tells when they have finished. Clicks and drags first cast a ray at the press point, so a
 * covered element fails the step. Registration fills the script tables once, either from a static
 * initialiser or from a direct call.
 */
#include "engine/input/input_script_steps.h"

#ifdef KARVOSSA_NO_SCENE

namespace engine {
// Lets callers link in a build with KARVOSSA_NO_SCENE, where there are no steps to register.
void registerInputScriptSteps() {}
} // namespace engine

#else

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/scene/script_ext.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

#include <cmath>
#include <cstdio>

namespace engine {

namespace {

using script::Context;
using script::Outcome;

std::string describe(const GameObject* g) {
    return g ? "@" + g->path() : std::string("nothing");
}

// Rounded to whole units for messages: (12.4, 99.6) reads as (12, 100).
std::string point(Vec2 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.0f, %.0f)", static_cast<double>(p.x), static_cast<double>(p.y));
    return buf;
}

// The scene object a target names: the object itself, a component's object, or the object a
// reference field points at.
GameObject* objectOf(const script::Resolved& r) {
    if (r.type && r.address &&
        (r.type->kind == reflect::Kind::ObjectRef || r.type->kind == reflect::Kind::ComponentRef)) {
        // An unset reference gives null and does not fall back to the object that holds the field,
        // so targetOf reports it and the step does not act on the wrong element.
        Object* o = r.type->refGet(r.address);
        if (auto* g = dynamic_cast<GameObject*>(o))
            return g;
        if (auto* c = dynamic_cast<Component*>(o))
            return &c->gameObject();
        return nullptr;
    }
    return r.object;
}

// Looks for a T in the reference the target names, then in the named component, then on the
// object. A component reference settles the matter: if it is unset or of another type the result
// is null.
template <class T> T* componentOf(const script::Resolved& r) {
    if (r.type && r.address && r.type->kind == reflect::Kind::ComponentRef)
        return dynamic_cast<T*>(r.type->refGet(r.address));
    if (auto* t = dynamic_cast<T*>(r.component))
        return t;
    return r.object ? r.object->getComponent<T>() : nullptr;
}

// Shared by click and drag. On true, out is not null; on false, the step should fail with error,
// and what names the step in the message.
bool targetOf(Context& ctx, const Value& v, const char* what, GameObject*& out, std::string& error) {
    if (!v.isString()) {
        error = std::string(what) + " needs a target such as \"@Canvas/Play\"";
        return false;
    }
    const std::string& target = v.asString();
    auto r = ctx.resolve(target, error);
    if (!r)
        return false;
    out = objectOf(*r);
    if (!out) {
        error = target + " is not a scene object";
        return false;
    }
    return true;
}

std::string rectText(const Rect& r) {
    return point(r.min) + " to " + point(r.max);
}

// Where a player presses an element: the middle of the part of its rect that is on the screen.
// An element wholly off the screen cannot be pressed.
bool pressPoint(Engine& engine, GameObject& g, Vec2& out, std::string& error) {
    const RectTransform* rt = g.getComponent<RectTransform>();
    if (!rt) {
        error = describe(&g) + " is not an interface element (no RectTransform)";
        return false;
    }
    const Rect r = rt->screenRect();
    const Vec2 screen(static_cast<float>(engine.screenWidth()), static_cast<float>(engine.screenHeight()));
    // The overlap of the element and the screen. On an 800 x 600 screen a rect from (-100, 20) to
    // (50, 60) is cut to (0, 20) to (50, 60), so the press lands at (25, 40), not at the
    // off-screen centre.
    const Rect on{glm::max(r.min, Vec2(0.0f)), glm::min(r.max, screen)};
    // When the two do not overlap, the cut rect comes out inside out, with a max below its min.
    if (on.max.x < on.min.x || on.max.y < on.min.y) {
        error = describe(&g) + " is off the screen: its rect " + rectText(r) + " lies outside the " +
                std::to_string(engine.screenWidth()) + " x " + std::to_string(engine.screenHeight()) +
                " screen";
        return false;
    }
    out = on.center();
    return true;
}

Outcome click(Context& ctx, const Value& step) {
    std::string error;
    GameObject* g = nullptr;
    if (!targetOf(ctx, step["click"], "click", g, error))
        return Outcome::failure(error);
    if (!g->activeInHierarchy())
        return Outcome::failure("click " + describe(g) + ": the element is not active");
    // The named object may only be part of a control, such as a label, so the object that really
    // takes the click is looked up and used for the checks below.
    GameObject* target = UiSystem::clickTargetOf(g);
    if (!target)
        return Outcome::failure("click " + describe(g) + ": nothing there takes clicks");
    const auto* sel = target->getComponent<Selectable>();
    // A Selectable answers for itself; a click target without one depends on the fade groups
    // around it.
    const bool interactable = sel ? sel->isInteractable() : FadeGroup::interactableAt(*target);
    if (!interactable)
        return Outcome::failure("click " + describe(g) + ": the element is not interactable");
    Vec2 c;
    if (!pressPoint(ctx.engine(), *g, c, error))
        return Outcome::failure("click " + error);
    UiSystem& ui = ctx.engine().subsystem<UiSystem>();
    const auto hit = ui.raycast(c);
    GameObject* hitTarget = hit ? UiSystem::clickTargetOf(hit->object) : nullptr;
    // Click targets are compared, not the objects hit: a label lying on its own button passes,
    // while a panel over it fails and is named in the message.
    if (hitTarget != target)
        return Outcome::failure("click " + describe(g) + ": " + describe(hit ? hit->object : nullptr) +
                                " takes the touch at " + point(c));
    constexpr int kScriptPointer = 999;
    // Down and up share one pointer id and one position, which makes them a single click.
    ui.pointerDown(kScriptPointer, c);
    ui.pointerUp(kScriptPointer, c);
    // Processed here, so the click is handled before the step reports success and the next step
    // can look at its effect.
    ui.processPointerEvents();
    return Outcome::success();
}

Outcome drag(Context& ctx, const Value& step) {
    std::string error;
    GameObject* from = nullptr;
    GameObject* to = nullptr;
    if (!targetOf(ctx, step["drag"], "drag", from, error))
        return Outcome::failure(error);
    // A missing "to" never reaches targetOf, so error is still empty and the general message is
    // used.
    if (!step.has("to") || !targetOf(ctx, step["to"], "drag \"to\"", to, error))
        return Outcome::failure(error.empty() ? "drag needs \"to\"" : error);
    if (!from->activeInHierarchy())
        return Outcome::failure("drag " + describe(from) + ": the element is not active");
    // A drag without "seconds" takes 0.3; an explicit 0 is allowed.
    float seconds = 0.3f;
    if (step.has("seconds")) {
        if (!step["seconds"].isNumber() || step["seconds"].asNumber() < 0)
            return Outcome::failure("drag: \"seconds\" must be a number of seconds, 0 or more");
        seconds = step["seconds"].asFloat();
    }
    Vec2 a, b;
    // Both ends are worked out before the drag starts, and b stays a fixed screen point even if
    // the target moves meanwhile.
    if (!pressPoint(ctx.engine(), *from, a, error) || !pressPoint(ctx.engine(), *to, b, error))
        return Outcome::failure("drag " + error);
    UiSystem& ui = ctx.engine().subsystem<UiSystem>();
    // The press goes where a finger would go: the element on top there must be the one that
    // drags this one.
    GameObject* handler = UiSystem::dragTargetOf(from);
    if (!handler)
        return Outcome::failure("drag " + describe(from) + ": nothing there can be dragged");
    const auto hit = ui.raycast(a);
    // Compared by drag handler, so pressing a child of a scrolling area still counts as dragging
    // that area.
    if ((hit ? UiSystem::dragTargetOf(hit->object) : nullptr) != handler)
        return Outcome::failure("drag " + describe(from) + ": " + describe(hit ? hit->object : nullptr) +
                                " takes the touch at " + point(a));
    const int id = ui.startScriptedDrag(a, b, seconds);
    Outcome o;
    // The drag runs on over later frames and the step waits for it. The lambda refers to the
    // UiSystem, which must outlive the Outcome.
    o.done = [&ui, id] { return ui.scriptedDragDone(id); };
    return o;
}

Outcome axis(Context& ctx, const Value& step) {
    if (!step["axis"].isString())
        return Outcome::failure("axis needs an axis name such as \"Vertical\"");
    if (!step.has("value") || !step["value"].isNumber())
        return Outcome::failure("axis needs a number \"value\"");
    const std::string name = step["axis"].asString();
    InputSystem& in = ctx.engine().subsystem<InputSystem>();
    // Checked first so that a misspelt name fails the step with a message; the value itself is
    // passed on without a range check.
    if (!in.hasAxis(name))
        return Outcome::failure("axis: no axis named \"" + name + "\"");
    in.setScriptedAxis(name, step["value"].asFloat());
    return Outcome::success();
}

bool holdOf(const Value& step, float& hold, std::string& error) {
    // Set before any return, so callers may pass an uninitialised variable, and a step without
    // "hold" is a tap of 0 seconds.
    hold = 0.0f;
    if (!step.has("hold"))
        return true;
    if (!step["hold"].isNumber() || step["hold"].asNumber() < 0) {
        error = "\"hold\" must be a number of seconds, 0 or more";
        return false;
    }
    hold = step["hold"].asFloat();
    return true;
}

// Makes the step last as long as the press. A hold of 1.5 begun at run time 2.0 is done at 3.5; a
// hold of 0 leaves done unset. It only times the step: letting the input go is the input system's
// work.
Outcome heldFor(Context& ctx, float hold) {
    Outcome o;
    if (hold > 0.0f) {
        const double until = ctx.runTime() + hold;
        Context* c = &ctx;
        // Captures a pointer to the context, which must therefore outlive the Outcome.
        o.done = [c, until] { return c->runTime() + 1e-9 >= until; };
    }
    return o;
}

Outcome button(Context& ctx, const Value& step) {
    if (!step["button"].isString())
        return Outcome::failure("button needs a button name such as \"Jump\"");
    std::string error;
    float hold;
    if (!holdOf(step, hold, error))
        return Outcome::failure("button: " + error);
    const std::string name = step["button"].asString();
    InputSystem& in = ctx.engine().subsystem<InputSystem>();
    if (!in.hasButton(name))
        return Outcome::failure("button: no button named \"" + name + "\"");
    in.pressScriptedButton(name, hold);
    return heldFor(ctx, hold);
}

Outcome key(Context& ctx, const Value& step) {
    const Value& k = step["key"];
    std::optional<int> code;
    if (k.isString())
        code = parseKey(k.asString());
    else if (k.isInt())
        code = parseKey(std::to_string(k.asInt()));
    if (!code)
        return Outcome::failure("key: unknown key " + k.dump() +
                                " (a letter such as \"E\", a name such as \"Space\", or a code)");
    std::string error;
    float hold;
    if (!holdOf(step, hold, error))
        return Outcome::failure("key: " + error);
    ctx.engine().subsystem<InputSystem>().pressScriptedKey(*code, hold);
    return heldFor(ctx, hold);
}

// A player's press of a physical input, through the controls table of the context in force.
Outcome press(Context& ctx, const Value& step) {
    const Value& k = step["press"];
    std::optional<int> input = k.isString() ? physical::parse(k.asString()) : std::nullopt;
    // The same kinds that pressScriptedInput accepts, tested here so that an unknown or
    // unpressable input gets its own message, apart from the one about a missing table.
    if (!input || (!physical::isKey(*input) && !physical::isHalfAxis(*input) && *input != physical::WheelUp &&
                   *input != physical::WheelDown))
        return Outcome::failure("press: unknown input " + k.dump() +
                                " (a key such as \"Tab\", \"Mouse0\", \"WheelUp\", a gamepad input such as \"PadA\")");
    std::string error;
    float hold;
    if (!holdOf(step, hold, error))
        return Outcome::failure("press: " + error);
    if (!ctx.engine().subsystem<InputSystem>().pressScriptedInput(*input, hold))
        return Outcome::failure("press: " + k.asString() + " cannot be pressed without a controls table");
    return heldFor(ctx, hold);
}

Outcome expectContext(Context& ctx, const Value& e) {
    if (!e["context"].isString())
        return Outcome::failure("expect context needs a context name such as \"Menu\"");
    // This is the name in force, whether or not the table defines a context of that name.
    const std::string& now = ctx.engine().subsystem<InputSystem>().context();
    if (now != e["context"].asString())
        return Outcome::failure("the controls context is \"" + now + "\", expected \"" + e["context"].asString() + "\"");
    return Outcome::success();
}

// {"hold": "Jump", "seconds": 1.5}: a button of that name, else a key, held down for the time.
Outcome hold(Context& ctx, const Value& step) {
    const Value& what = step["hold"];
    // Read without a test, as checkHold, registered with this step, has the rules for both values.
    const float seconds = step["seconds"].asFloat();
    InputSystem& in = ctx.engine().subsystem<InputSystem>();
    // Buttons come first: if the input settings have a button called "Space", the step holds that
    // button and not the key.
    if (what.isString() && in.hasButton(what.asString())) {
        in.pressScriptedButton(what.asString(), seconds);
        return heldFor(ctx, seconds);
    }
    std::optional<int> code;
    if (what.isString())
        code = parseKey(what.asString());
    else if (what.isInt())
        code = parseKey(std::to_string(what.asInt()));
    if (!code)
        return Outcome::failure("hold: no button or key named " + what.dump());
    in.pressScriptedKey(*code, seconds);
    return heldFor(ctx, seconds);
}

// Returns an empty string for a well-formed step, else what is wrong with it. Keys other than the
// three listed are refused, so a misspelt "seconds" is named in the message.
std::string checkHold(const Value& step) {
    for (const Value::Member& m : step.asRecord())
        if (m.key != "hold" && m.key != "seconds" && m.key != "at")
            return "unknown key \"" + m.key + "\"";
    const Value& what = step["hold"];
    if (!(what.isString() && !what.asString().empty()) && !what.isInt())
        return "\"hold\" names a button (\"Jump\") or a key (\"E\", \"Space\", a key code)";
    const Value& s = step["seconds"];
    // An infinite or NaN time would give heldFor an end that is never reached.
    if (!s.isNumber() || !std::isfinite(s.asNumber()) || s.asNumber() < 0)
        return "\"hold\" needs \"seconds\", 0 or more";
    return {};
}

Outcome expectText(Context& ctx, const Value& e) {
    if (!e["text"].isString())
        return Outcome::failure("expect text needs a target such as \"@Canvas/Label\"");
    if (!e.has("equals") || !e["equals"].isString())
        return Outcome::failure("expect text needs a string \"equals\"");
    const std::string target = e["text"].asString();
    std::string error;
    auto r = ctx.resolve(target, error);
    if (!r)
        return Outcome::failure(error);
    // The target may be an object with a Text, the Text itself or a reference field pointing at
    // one.
    const Text* t = componentOf<Text>(*r);
    if (!t)
        return Outcome::failure(target + " is not a Text");
    const std::string want = e["equals"].asString();
    // The whole string has to match, including case and spaces.
    if (t->text != want)
        return Outcome::failure("text of " + target + " is \"" + t->text + "\", expected \"" + want + "\"");
    return Outcome::success();
}

} // namespace

void registerInputScriptSteps() {
    // The static initialiser below and a direct call can both arrive here; the flag lets only the
    // first one register.
    static bool done = false;
    if (done)
        return;
    done = true;
    script::registerStep("click", click);
    script::registerStep("drag", drag);
    script::registerStep("axis", axis);
    script::registerStep("button", button);
    script::registerStep("key", key);
    // The only step here registered with a checker, which is why hold() can read its values
    // directly.
    script::registerStep("hold", hold, checkHold);
    script::registerStep("press", press);
    script::registerExpectation("context", expectContext);
    // Tells the script system that "hold" inside a press step is a value of that step, although a
    // step of the same name exists.
    script::declareStepKeys("press", {"hold"});
    script::registerExpectation("text", expectText);
    // A button or key press held for a time, as version 1 scripts write it, stays that step.
    script::declareStepKeys("button", {"hold"});
    script::declareStepKeys("key", {"hold"});
    script::declareStepKeys("drag", {"to", "seconds"});
    script::declareStepKeys("axis", {"value"});
}

namespace {
// The comma expression makes the call and yields true, so the steps are registered while this
// file's statics are initialised, with no call needed elsewhere.
[[maybe_unused]] const bool kRegistered = (registerInputScriptSteps(), true);
}

} // namespace engine

#endif
