// The camera module's hook into the frame: it knows the enabled cameras, virtual cameras,
// brains and target groups, and the active impulses. In each brain's phase it first moves the
// target groups, then updates the brains: on fixed steps (after the fixed updates, before the
// physics step) for the physics-step method, after lateUpdate for late frame and smart.
// It runs early in afterLateUpdate so the renderer sees this frame's view.
#pragma once

#include "engine/camera/impulse_source.h"
#include "engine/core/engine.h"
#include "engine/core/ref_list.h"

#include <cstdint>
#include <vector>

namespace engine {

class Camera;
class CameraBrain;
class TargetGroup;
class VirtualCamera;

class CameraSystem : public Subsystem {
public:
    explicit CameraSystem(Engine& engine);
    int order() const override { return -10; }
    void fixedStep() override;
    void afterLateUpdate() override;

    void add(Camera& c);
    void remove(Camera& c);
    void add(VirtualCamera& c); // also stamps the order in which candidates were switched on
    void remove(VirtualCamera& c);
    void add(CameraBrain& b);
    void remove(CameraBrain& b);
    void add(TargetGroup& g);
    void remove(TargetGroup& g);

    Camera* mainCamera() const;
    // The enabled virtual camera of highest priority; the later-enabled one of equals.
    VirtualCamera* highestPriority() const;
    std::vector<VirtualCamera*> virtualCameras() const;

    void addImpulse(const CameraImpulse& impulse);
    // The summed displacement of the impulses at this game time.
    Vec3 impulseDisplacement(double time) const;
    std::size_t activeImpulseCount() const { return impulses_.size(); }

private:
    void updateGroups();
    void pruneImpulses();

    Engine& engine_;
    std::vector<Ref<Camera>> cameras_;
    std::vector<Ref<VirtualCamera>> virtualCameras_;
    std::vector<Ref<CameraBrain>> brains_;
    std::vector<Ref<TargetGroup>> groups_;
    ScratchVectors<Ref<CameraBrain>> brainCopies_;
    ScratchVectors<Ref<TargetGroup>> groupCopies_;
    std::vector<CameraImpulse> impulses_;
    std::uint64_t nextStamp_ = 1;
};

} // namespace engine
