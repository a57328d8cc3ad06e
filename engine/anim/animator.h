// The Animator component: plays an animation graph on a character. It keeps the graph's
// parameters, runs each layer's state machine, blends the clips' poses onto the skeleton
// (child objects named by bone), evaluates the frame's root motion and fires clip events.
// The animation system ticks every enabled animator once per frame, in the animate phase.
//
// One update, in order: pending play/cross-fade requests and authored transitions (state
// enter and exit callbacks); onStateUpdate; root motion of the base layer (deltaPosition
// is set whether or not applyRootMotion is); onAnimatorMove() of the enabled behaviours on
// the object, then the transform moved by the root motion if applyRootMotion is set and no
// component handles it (rootMotionHandledByScript); onStateMove; the pose written to the
// bones; onAnimatorIK(layer) for the layers with an IK pass and the pose modifiers (IK
// kit); the clip events that were passed.
//
// Requests (play, cross-fades) take effect at the next update, as do the graph's own
// transitions; the current state info changes when a transition completes. A cross-fade to
// the state a running transition already heads for is ignored; a cross-fade to the current
// state restarts it with a blend from itself. Interrupting a transition keeps whichever of
// its two states weighs more as the source.
#pragma once

#include "engine/anim/animator_controller.h"
#include "engine/anim/humanoid.h"
#include "engine/anim/state_machine_behaviour.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AnimatorPoseModifier;
class AnimationSystem;
struct AnimatorRuntime;

class Animator : public Behaviour {
public:
    Animator();
    ~Animator() override;
    // Copies the authored fields (templates); the run-time state is not copied.
    Animator& operator=(const Animator& other);

    // Authored fields.
    AssetRef<AnimatorController> controller; // the graph; null plays nothing
    bool applyRootMotion = true;
    // Set when a component on the object takes the root motion itself in onAnimatorMove()
    // (a motor that turns it into a body velocity): the transform is then never moved.
    bool rootMotionHandledByScript = false;
    float speed = 1; // playback speed; negative values count as 0

    // Removing (null) and restoring the graph at run time. A new graph starts in its default
    // states with default parameters; the skeleton keeps its last pose while there is none.
    void setController(std::shared_ptr<AnimatorController> graph);
    bool hasController() const { return controller.ptr != nullptr; }

    // Parameters. Unknown names and wrong types are logged once per name and ignored;
    // getters then return false or 0.
    bool hasParameter(const std::string& name) const;
    float getFloat(const std::string& name) const;
    void setFloat(const std::string& name, float value);
    // Moves the parameter towards value with the given smoothing time, advanced by
    // deltaTime (critically damped, so it does not overshoot). A time of 0 sets it.
    void setFloat(const std::string& name, float value, float dampTime, float deltaTime);
    int getInteger(const std::string& name) const;
    void setInteger(const std::string& name, int value);
    bool getBool(const std::string& name) const;
    void setBool(const std::string& name, bool value); // also sets or clears a trigger
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);

    // States. layer -1 means the first layer that has a state of that name. A state the
    // graph lacks is logged once per name and nothing happens.
    void play(const std::string& state, int layer = -1, float normalizedTime = 0);
    void crossFadeInFixedTime(const std::string& state, float seconds, int layer = -1,
                              float fixedTimeOffset = 0);
    // The duration is a share of the current state's length, the offset a normalised time.
    void crossFade(const std::string& state, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = 0);
    AnimatorStateInfo currentStateInfo(int layer) const;
    AnimatorStateInfo nextStateInfo(int layer) const; // empty name when not in transition
    bool isInTransition(int layer) const;
    bool hasState(int layer, const std::string& state) const;

    // Layers. The base layer always plays at full weight, whatever is set.
    int layerCount() const;
    std::string layerName(int layer) const;
    int layerIndex(const std::string& name) const; // -1 when missing
    float layerWeight(int layer) const;
    void setLayerWeight(int layer, float weight); // clamped to 0..1

    // Root motion of the last update: world displacement and rotation of the root, and the
    // root's pose with them applied (what the transform becomes when root motion is applied).
    Vec3 deltaPosition() const { return deltaPosition_; }
    Quat deltaRotation() const { return deltaRotation_; }
    Vec3 rootPosition() const { return rootPosition_; }
    Quat rootRotation() const { return rootRotation_; }

    // The skeleton: descendants named by bone (not looking into objects that carry an
    // animator of their own). Bones are found at the first update, when the graph changes
    // and on rebind(); call rebind() after rebuilding or re-parenting the skeleton.
    Transform* boneTransform(HumanBodyBone bone);
    Transform* boneTransform(const std::string& name);
    // The rest pose of the graph's bone at this index (its local pose when it was first bound),
    // which bones no clip moves take; false when that bone is not bound.
    bool restPose(int graphBone, Vec3& position, Quat& rotation);
    void rebind();

    // Pose modifiers attach themselves while enabled (see pose_modifier.h).
    void addPoseModifier(AnimatorPoseModifier& modifier);
    void removePoseModifier(AnimatorPoseModifier& modifier);

    // One update covering deltaTime seconds of game time (scaled here by speed). The
    // animation system calls it every frame; tests and benchmarks may call it directly.
    void tick(float deltaTime);

    // For authored events and scripts.
    void playState(const std::string& state) { play(state); }
    std::string currentStateName() const { return currentStateInfo(0).name; }

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend struct AnimatorRuntime;
    AnimatorRuntime& sync() const;
    void bindGraph();
    void bindBones();
    bool validLayer(int layer, const char* what) const;
    int resolveState(const std::string& state, int& layer) const;
    void request(const std::string& state, int layer, float duration, bool normalizedDuration, float offset,
                 bool offsetNormalized);
    int parameterFor(const std::string& name, int expectedKind, const char* what) const;
    void collectBehaviours();
    void runAnimatorMove();

    std::unique_ptr<AnimatorRuntime> rt_;
    Vec3 deltaPosition_{0.0f};
    Quat deltaRotation_{1, 0, 0, 0};
    Vec3 rootPosition_{0.0f};
    Quat rootRotation_{1, 0, 0, 0};
    std::array<Ref<Transform>, kHumanBoneCount> humanBones_{};
    std::vector<Ref<AnimatorPoseModifier>> modifiers_;
    AnimationSystem* system_ = nullptr;
    bool bonesBound_ = false;
    bool ticking_ = false;
    bool rebindPending_ = false;
};

} // namespace engine
