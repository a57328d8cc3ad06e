// Run-time state of one animator: parameter values, each layer's playing states and
// transition, the bound bones with their rest pose, and scratch buffers reused by every
// update so that a frame allocates nothing. Internal to the animation module.
#pragma once

#include "engine/anim/animator.h"
#include "engine/anim/state_machine_behaviour.h"
#include "engine/core/transform.h"

#include <memory>
#include <vector>

namespace engine {

struct BlendLeaf {
    int clip = -1;
    float weight = 0;
};

// A state playing on a layer: the current one, or the destination of a transition.
struct StateSlot {
    int state = -1;
    float time = 0;             // normalised
    float prevTime = 0;         // before the last advance
    bool fresh = true;          // not advanced since it was entered
    bool stepFromStart = false; // the last advance began at the entry point
    float length = 1;           // seconds of one loop, from the last blend evaluation
    bool loop = false;
    std::vector<BlendLeaf> leaves;
};

struct PlayRequest {
    bool active = false;
    int state = -1;
    float duration = 0;
    bool normalizedDuration = false;
    float offset = 0;
    bool offsetNormalized = true;
};

struct LayerRuntime {
    float weight = 1;
    StateSlot current;
    StateSlot next;
    StateSlot spare; // the source of an instant switch, until its exit callbacks have run
    bool inTransition = false;
    float transitionDuration = 0;
    float transitionElapsed = 0;
    PlayRequest pending;
    std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours; // per state

    float transitionWeight() const {
        return transitionDuration > 0 ? std::min(1.0f, transitionElapsed / transitionDuration) : 1.0f;
    }
};

struct ParameterValue {
    float f = 0;
    int i = 0;
    bool b = false;
    float velocity = 0; // of the damped setter
};

struct FiredEvent {
    const AnimationClip* clip = nullptr;
    const ClipEvent* event = nullptr;
};

struct RestPose {
    Ref<Transform> bone;
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
};

enum class StateHook { Enter, Update, Move, Exit };

// What callbacks and queries are told about a playing state.
AnimatorStateInfo slotInfo(const AnimatorController& graph, int layer, const StateSlot& slot);

struct AnimatorRuntime {
    std::shared_ptr<AnimatorController> graph;
    std::vector<ParameterValue> params;
    std::vector<LayerRuntime> layers;
    bool entered = false;       // the default states' enter callbacks have run
    bool activeAtStart = false; // of the update running now

    std::vector<Ref<Transform>> bones; // per graph bone
    std::vector<Vec3> restPos;
    std::vector<Quat> restRot;
    std::vector<RestPose> rests; // every bone ever bound, so a rebind keeps the true rest pose

    // Scratch of the pose blend.
    std::vector<Quat> accRot;
    std::vector<Vec3> accPos;
    std::vector<float> wRot;
    std::vector<float> wPos;
    std::vector<Quat> outRot; // the pose of the frame, per graph bone
    std::vector<Vec3> outPos;
    std::vector<Transform*> writeBones; // the bones it changes, written in one go
    std::vector<Vec3> writePos;
    std::vector<Quat> writeRot;
    std::vector<FiredEvent> events;
    std::vector<const ClipEvent*> eventScratch;

    // The behaviours on the animator's object, rebuilt when its component list changes.
    std::vector<Component*> componentSnapshot;
    std::vector<Ref<Behaviour>> objectBehaviours;

    void reset(std::shared_ptr<AnimatorController> g);
    void initSlot(StateSlot& slot, int layer, int state, float time) const;
    void evaluateMotion(int layer, StateSlot& slot) const;

    // The steps of one update; each returns false when a callback took the animator away
    // (destroyed it, switched it off or changed its graph), which ends the update at once.
    // Without the pose (a culled animator) the skeleton and the IK pass are left alone.
    bool update(Animator& a, float dt, bool pose = true);
    bool stillRunning(const Ref<Animator>& self, const std::shared_ptr<AnimatorController>& keep) const;
    bool callState(Animator& a, int layer, const StateSlot& slot, StateHook hook);
    bool stepLayer(Animator& a, int layer, float dt);
    bool begin(Animator& a, int layer, int state, float duration, float offset, bool offsetNormalized);
    bool complete(Animator& a, int layer);
    void advance(int layer, StateSlot& slot, float dt, bool collectEvents);
    int pickTransition(int layer) const;
    bool conditionsHold(const AnimatorTransition& t) const;
    void accumulate(const StateSlot& slot, float slotWeight, float& total);
    void rootMotion(Vec3& displacement, float& yaw) const;
    void evaluatePose();
    void writePose();
    bool fireEvents(Animator& a);
    bool dispatch(Animator& a, const AnimationClip& clip, const ClipEvent& event);
};

} // namespace engine
