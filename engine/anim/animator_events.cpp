// Clip events: the operation an event names is called on the components of the animated
// object, through the reflection registry, with the event's argument.
#include "engine/anim/animator_runtime.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/registry.h"

namespace engine {

namespace {

// Hands the clip events gathered during an animator update to the components of the animator's
// object. fireEvents goes through the events list in order and passes each entry to dispatch,
// which finds the named operation on each component, fits the event's argument to the parameter
// type and calls it, or logs a warning. Called operations may destroy or reconfigure the animator,
// so a false result travels back up and ends the update.
const char* argumentWord(ClipEventArgument a) {
    switch (a) {
    case ClipEventArgument::None:
        return "no argument";
    case ClipEventArgument::Int:
        return "an int";
    case ClipEventArgument::Float:
        return "a float";
    case ClipEventArgument::String:
        return "a string";
    }
    return "?";
}

} // namespace

bool AnimatorRuntime::dispatch(Animator& a, const AnimationClip& clip, const ClipEvent& e) {
    using reflect::Kind;
    const Ref<Animator> self(&a);
    GameObject& obj = a.gameObject();
    const auto& registry = reflect::Registry::instance();
    bool received = false;
    // Indexed, with the size read again each pass, because a called operation may add or remove
    // components.
    for (std::size_t i = 0; i < obj.components().size(); ++i) {
        Component* c = obj.components()[i].get();
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->enabled())
            continue;
        const reflect::ClassInfo* info = registry.classOf(*c);
        if (!info)
            continue;
        const auto ops = info->findOps(e.function);
        if (ops.empty())
            continue;
        // Set before the argument is checked, so a type mismatch gets its own warning and not the
        // missing-operation one as well.
        received = true;
        const reflect::OpInfo& op = *ops.front();
        void* owner = info->ownerOf(c);
        if (!op.arg) {
            op.call(owner, nullptr);
        } else {
            const reflect::TypeInfo& type = *op.arg();
            const ClipEventArgument given = e.argument;
            bool ok = true;
            if (type.kind == Kind::Bool &&
                (given == ClipEventArgument::Int || given == ClipEventArgument::None)) {
                const bool v = e.intValue != 0;
                op.call(owner, &v);
            } else if (type.kind == Kind::Int &&
                       (given == ClipEventArgument::Int || given == ClipEventArgument::None)) {
                const int v = e.intValue;
                op.call(owner, &v);
            } else if (type.kind == Kind::Float && given != ClipEventArgument::String) {
                // An int event widens to a float parameter, so 3 arrives as 3.0f; an int parameter
                // refuses a float event.
                const float v =
                    given == ClipEventArgument::Int ? static_cast<float>(e.intValue) : e.floatValue;
                op.call(owner, &v);
            } else if (type.kind == Kind::String &&
                       (given == ClipEventArgument::String || given == ClipEventArgument::None)) {
                op.call(owner, &e.stringValue);
            } else if (type.kind == Kind::Enum && type.make && type.enumSet &&
                       given != ClipEventArgument::Float) {
                // Int and None events use intValue directly; a string must resolve through
                // enumValue or it ends in the warning below.
                int v = e.intValue;
                if (given == ClipEventArgument::String)
                    ok = type.enumValue(e.stringValue, v);
                if (ok) {
                    auto tmp = type.make();
                    type.enumSet(tmp.get(), v);
                    op.call(owner, tmp.get());
                }
            } else {
                ok = false;
            }
            if (!ok && graph->firstReport("eventarg:" + e.function + ":" + info->name))
                Log::warning("Animation event '" + e.function + "' of clip '" + clip.name + "' on '" +
                             obj.path() + "': the operation of " + info->name +
                             " takes an argument of type " + type.name + ", the event gives " +
                             argumentWord(given));
        }
        // Covers destruction only; a disabled animator or a changed controller is caught by
        // stillRunning in fireEvents, after the remaining components have had the event.
        if (!self)
            return false;
    }
    if (!received && graph->firstReport("event:" + e.function))
        Log::warning("Animation event '" + e.function + "' of clip '" + clip.name + "' on '" + obj.path() +
                     "': no component there has an operation of that name");
    return true;
}

bool AnimatorRuntime::fireEvents(Animator& a) {
    const Ref<Animator> self(&a);
    // Holds the controller, whose clips the fired events point into, in case a callback swaps the
    // graph.
    const std::shared_ptr<AnimatorController> keep = graph;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Copied because an operation that leads to reset clears events while this entry is in
        // use.
        const FiredEvent fired = events[i];
        if (!dispatch(a, *fired.clip, *fired.event) || !stillRunning(self, keep))
            return false;
    }
    return true;
}

} // namespace engine
