/*
 * Gives the animation tests their graphs, a character with skeleton and animator, and callbacks
 * and a receiver that make the animator's calls visible. Registering those types by name lets a
 * graph's JSON attach the callbacks and lets clip events reach the receiver's operations. The
 * recorder keeps its calls, times and instance count in statics shared by its instances, and
 * nothing in this code clears them, so a test has to allow for what earlier ones left.
 */
#include "tests/engine/anim/anim_fixtures.h"

#include "engine/anim/humanoid.h"
#include "engine/core/engine.h"
#include "engine/loaders/loaders.h"
#include "engine/reflect/reflect.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace anim_test {

using namespace engine;

std::shared_ptr<AnimatorController> graph(const std::string& json) {
    std::string error;
    auto g = parseAnimatorController(json, "test", "test.json", error);
    if (!g)
        ADD_FAILURE() << error;
    return g;
}

std::shared_ptr<AnimatorController> humanoidGraph() {
    // Its attacks name their swing sound: the content's asset loaders must be in place (a test
    // of graph loading takes them away).
    registerEngineAssetLoaders();
    std::string error;
    auto g = loadAnimatorController("humanoid", error);
    if (!g)
        ADD_FAILURE() << error;
    return g;
}

Character makeCharacter(World& world, std::shared_ptr<AnimatorController> g, const std::string& name) {
    // The pointers own nothing: the object is created in the world and the animator belongs to the
    // object, so both dangle once the object is destroyed.
    Character c;
    c.root = &world.create(name);
    buildHumanoidSkeleton(*c.root);
    c.animator = &c.root->addComponent<Animator>();
    c.animator->setController(std::move(g));
    return c;
}

std::vector<std::string>& StateRecorder::calls() {
    static std::vector<std::string> list;
    return list;
}

std::map<const Animator*, float>& StateRecorder::lastTimes() {
    static std::map<const Animator*, float> times;
    return times;
}

int& StateRecorder::instances() {
    static int n = 0;
    return n;
}

void StateRecorder::onStateEnter(Animator&, const AnimatorStateInfo&, int) {
    calls().push_back("enter " + label);
}
void StateRecorder::onStateUpdate(Animator& a, const AnimatorStateInfo& s, int) {
    // Keyed by address, so the entry stays after the animator is gone and must not be used to
    // reach it.
    lastTimes()[&a] = s.normalizedTime;
    calls().push_back("update " + label);
}
void StateRecorder::onStateMove(Animator&, const AnimatorStateInfo&, int) {
    calls().push_back("move " + label);
}
void StateRecorder::onStateExit(Animator&, const AnimatorStateInfo&, int) {
    calls().push_back("exit " + label);
}

// Destroying the object takes the animator passed in with it, so no branch touches it after its
// call.
void StateVandal::onStateUpdate(Animator& a, const AnimatorStateInfo&, int) {
    if (act == "destroy")
        a.gameObject().engine().destroyImmediate(&a.gameObject());
    else if (act == "drop")
        a.setController(nullptr);
    else if (act == "deactivate")
        a.gameObject().setActive(false);
}

void EventReceiver::Vanish() {
    gameObject().engine().destroyImmediate(&gameObject());
}

int EventReceiver::count(const std::string& what) const {
    // Whole strings are compared, argument included: "Footstep 1" does not count a "Footstep 10".
    return static_cast<int>(std::count(received.begin(), received.end(), what));
}

std::string oneClipGraph(float length, float velocity, const std::string& extraClipFields) {
    // The extra fields land inside the clip, right after rootMotion, so they must begin with a
    // comma.
    return R"({"clips": {"Loop": {"length": )" + std::to_string(length) +
           R"(, "loop": true, "rootMotion": {"velocity": [0, 0, )" + std::to_string(velocity) + "]}" +
           extraClipFields + R"(}},
              "layers": [{"name": "Base", "states": [{"name": "Loop", "clip": "Loop"}]}]})";
}

KARVOSSA_REFLECT(AnimTestTypes) {
    reflect::Class<StateRecorder>("TestStateRecorder")
        .base<StateMachineBehaviour>()
        .field("label", &StateRecorder::label);
    reflect::Class<EventReceiver>("TestEventReceiver")
        .base<Behaviour>()
        .op("Footstep", &EventReceiver::Footstep)
        .op("Ping", &EventReceiver::Ping)
        .op("Note", &EventReceiver::Note)
        .op("Amount", &EventReceiver::Amount)
        .op("Vanish", &EventReceiver::Vanish);
    reflect::Class<StateVandal>("TestStateVandal")
        .base<StateMachineBehaviour>()
        .field("act", &StateVandal::act);
}

} // namespace anim_test
