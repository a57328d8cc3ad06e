/*
 * Performs the input steps of scene scripts and checks the text of labels. Each step function
 * validates its JSON, finds its target or key, then hands the press to UiSystem or InputSystem; a
 * bad step returns Outcome::failure with a message. Steps that take time return an Outcome whose
 * done callback tells when the drag or hold has ended. Registration runs during static
 * initialisation. With KARVOSSA_NO_SCENE defined only an empty registration function is built, so
 * callers compile and link either way.
 */
#include "engine/input/script_steps.h"

#ifdef KARVOSSA_NO_SCENE

namespace engine {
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

#include <cstdio>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

using nlohmann::json;
using script::Context;
using script::Outcome;

std::string describe(const GameObject* g) {
    return g ? "@" + g->path() : std::string("nothing");
}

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
        // When the reference is null, both casts fail and the result is null, so the caller
        // reports a bad target rather than acting on the object that owns the field.
        Object* o = r.type->refGet(r.address);
        if (auto* g = dynamic_cast<GameObject*>(o))
            return g;
        if (auto* c = dynamic_cast<Component*>(o))
            return &c->gameObject();
        return nullptr;
    }
    return r.object;
}

// Looks for a T in the component a reference field points at, else in the resolved component, else
// on the resolved object. A reference to some other type gives null without searching further.
template <class T> T* componentOf(const script::Resolved& r) {
    if (r.type && r.address && r.type->kind == reflect::Kind::ComponentRef)
        return dynamic_cast<T*>(r.type->refGet(r.address));
    if (auto* t = dynamic_cast<T*>(r.component))
        return t;
    return r.object ? r.object->getComponent<T>() : nullptr;
}

// out is usable only after a true result; on false the caller turns error into the step's failure.
bool targetOf(Context& ctx, const json& v, const char* what, GameObject*& out, std::string& error) {
    if (!v.is_string()) {
        error = std::string(what) + " needs a target such as \"@Canvas/Play\"";
        return false;
    }
    const std::string target = v.get<std::string>();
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

bool centreOf(GameObject& g, Vec2& out, std::string& error) {
    const RectTransform* rt = g.getComponent<RectTransform>();
    if (!rt) {
        error = describe(&g) + " is not an interface element (no RectTransform)";
        return false;
    }
    out = rt->screenCenter();
    return true;
}

// Presses the middle of the named element, but only after checking that a player could: the
// element is active, something takes its clicks, that something is interactable, and nothing else
// is hit at that point.
Outcome click(Context& ctx, const json& step) {
    std::string error;
    GameObject* g = nullptr;
    if (!targetOf(ctx, step["click"], "click", g, error))
        return Outcome::failure(error);
    if (!g->activeInHierarchy())
        return Outcome::failure("click " + describe(g) + ": the element is not active");
    // The object that takes the click may differ from the one named, so the raycast result below
    // goes through clickTargetOf as well before the two are compared.
    GameObject* target = UiSystem::clickTargetOf(g);
    if (!target)
        return Outcome::failure("click " + describe(g) + ": nothing there takes clicks");
    const auto* sel = target->getComponent<Selectable>();
    // A Selectable answers for itself; a click target without one is judged by FadeGroup alone.
    const bool interactable = sel ? sel->isInteractable() : FadeGroup::interactableAt(*target);
    if (!interactable)
        return Outcome::failure("click " + describe(g) + ": the element is not interactable");
    Vec2 c;
    if (!centreOf(*g, c, error))
        return Outcome::failure("click: " + error);
    UiSystem& ui = ctx.engine().subsystem<UiSystem>();
    // A panel that covers the centre of the element makes the step fail, and the message names the
    // object that was hit.
    const auto hit = ui.raycast(c);
    GameObject* hitTarget = hit ? UiSystem::clickTargetOf(hit->object) : nullptr;
    if (hitTarget != target)
        return Outcome::failure("click " + describe(g) + ": " + describe(hit ? hit->object : nullptr) +
                                " takes the touch at " + point(c));
    constexpr int kScriptPointer = 999;
    // Down and up share one pointer id and one point, and the events are processed before the step
    // returns, so a following step does not start ahead of the click.
    ui.pointerDown(kScriptPointer, c);
    ui.pointerUp(kScriptPointer, c);
    ui.processPointerEvents();
    return Outcome::success();
}

Outcome drag(Context& ctx, const json& step) {
    std::string error;
    GameObject* from = nullptr;
    GameObject* to = nullptr;
    if (!targetOf(ctx, step["drag"], "drag", from, error))
        return Outcome::failure(error);
    // The contains test must come first, because indexing a const json object with a missing key
    // is undefined behaviour. It also leaves error empty, which selects the "drag needs" message.
    if (!step.contains("to") || !targetOf(ctx, step["to"], "drag \"to\"", to, error))
        return Outcome::failure(error.empty() ? "drag needs \"to\"" : error);
    if (!from->activeInHierarchy())
        return Outcome::failure("drag " + describe(from) + ": the element is not active");
    float seconds = 0.3f;
    if (step.contains("seconds")) {
        if (!step["seconds"].is_number() || step["seconds"].get<double>() < 0)
            return Outcome::failure("drag: \"seconds\" must be a number of seconds, 0 or more");
        seconds = step["seconds"].get<float>();
    }
    Vec2 a, b;
    if (!centreOf(*from, a, error) || !centreOf(*to, b, error))
        return Outcome::failure("drag: " + error);
    UiSystem& ui = ctx.engine().subsystem<UiSystem>();
    // The drag goes on after this function returns, and done asks for its state by id. The lambda
    // keeps a reference to ui, so the UiSystem must outlive the Outcome.
    const int id = ui.startScriptedDrag(a, b, seconds);
    Outcome o;
    o.done = [&ui, id] { return ui.scriptedDragDone(id); };
    return o;
}

Outcome axis(Context& ctx, const json& step) {
    if (!step["axis"].is_string())
        return Outcome::failure("axis needs an axis name such as \"Vertical\"");
    if (!step.contains("value") || !step["value"].is_number())
        return Outcome::failure("axis needs a number \"value\"");
    const std::string name = step["axis"].get<std::string>();
    InputSystem& in = ctx.engine().subsystem<InputSystem>();
    // Fails on an unknown axis, so a misspelt name shows up in the script's result.
    if (!in.hasAxis(name))
        return Outcome::failure("axis: no axis named \"" + name + "\"");
    in.setScriptedAxis(name, step["value"].get<float>());
    return Outcome::success();
}

// Writes hold before any return, which lets callers leave their variable uninitialised. A missing
// "hold" is valid and means 0.
bool holdOf(const json& step, float& hold, std::string& error) {
    hold = 0.0f;
    if (!step.contains("hold"))
        return true;
    if (!step["hold"].is_number() || step["hold"].get<double>() < 0) {
        error = "\"hold\" must be a number of seconds, 0 or more";
        return false;
    }
    hold = step["hold"].get<float>();
    return true;
}

Outcome heldFor(Context& ctx, float hold) {
    Outcome o;
    if (hold > 0.0f) {
        const double until = ctx.runTime() + hold;
        Context* c = &ctx;
        // The small margin keeps rounding in the summed run time from costing one more frame.
        o.done = [c, until] { return c->runTime() + 1e-9 >= until; };
    }
    return o;
}

Outcome button(Context& ctx, const json& step) {
    if (!step["button"].is_string())
        return Outcome::failure("button needs a button name such as \"Jump\"");
    std::string error;
    float hold;
    if (!holdOf(step, hold, error))
        return Outcome::failure("button: " + error);
    const std::string name = step["button"].get<std::string>();
    InputSystem& in = ctx.engine().subsystem<InputSystem>();
    if (!in.hasButton(name))
        return Outcome::failure("button: no button named \"" + name + "\"");
    in.pressScriptedButton(name, hold);
    return heldFor(ctx, hold);
}

Outcome key(Context& ctx, const json& step) {
    // Whole numbers go through parseKey as text and so get the same range check: 101 is key E, 600
    // is refused for not being below keys::Count. A fraction or any other JSON type leaves code
    // empty.
    const json& k = step["key"];
    std::optional<int> code;
    if (k.is_string())
        code = parseKey(k.get<std::string>());
    else if (k.is_number_integer())
        code = parseKey(std::to_string(k.get<long long>()));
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

Outcome expectText(Context& ctx, const json& e) {
    if (!e["text"].is_string())
        return Outcome::failure("expect text needs a target such as \"@Canvas/Label\"");
    if (!e.contains("equals") || !e["equals"].is_string())
        return Outcome::failure("expect text needs a string \"equals\"");
    const std::string target = e["text"].get<std::string>();
    std::string error;
    auto r = ctx.resolve(target, error);
    if (!r)
        return Outcome::failure(error);
    const Text* t = componentOf<Text>(*r);
    if (!t)
        return Outcome::failure(target + " is not a Text");
    const std::string want = e["equals"].get<std::string>();
    // The match is exact, with case and spaces counted, and the message shows both texts.
    if (t->text != want)
        return Outcome::failure("text of " + target + " is \"" + t->text + "\", expected \"" + want + "\"");
    return Outcome::success();
}

} // namespace

// The flag makes repeated calls do nothing, which matters because the initialiser below and a
// program's own call may both run.
void registerInputScriptSteps() {
    static bool done = false;
    if (done)
        return;
    done = true;
    script::registerStep("click", click);
    script::registerStep("drag", drag);
    script::registerStep("axis", axis);
    script::registerStep("button", button);
    script::registerStep("key", key);
    script::registerExpectation("text", expectText);
}

namespace {
// The comma expression exists for its side effect: initialising this constant registers the steps
// before anything asks for them by name at run time.
[[maybe_unused]] const bool kRegistered = (registerInputScriptSteps(), true);
}

} // namespace engine

#endif
