/*
 * Moves the brain's object to the view chosen from the virtual cameras. Each step picks the
 * highest-priority camera, starts a blend if the pick changed, and computes a base view; an
 * override and the impulse shake are then laid over a copy of it. The base stays free of both,
 * which lets later blends start from it and lets an override end without a trace. The result goes
 * to the transform and to the field of view of the camera on the same object.
 */
#include "engine/camera/camera_brain.h"

#include "engine/camera/camera.h"
#include "engine/camera/camera_system.h"
#include "engine/core/engine.h"
#include "engine/reflect/reflect.h"

namespace engine {

bool CameraBrain::isLive(const VirtualCamera& camera) const {
    if (rt_.active.get() == &camera || rt_.overrideCamera.get() == &camera ||
        rt_.overrideFrom.get() == &camera)
        return true;
    // A blend from a snapshot has no outgoing camera, so a camera whose blend was interrupted no
    // longer counts as live through this test.
    return rt_.blending && rt_.blendFrom.get() == &camera;
}

float CameraBrain::blendProgress() const {
    if (!rt_.blending)
        return 1.0f;
    // The divisor is above zero while blending, because startBlend() treats any other duration as
    // a cut.
    return clamp01(rt_.blendElapsed / rt_.blend.time);
}

float CameraBrain::blendWeight() const {
    if (!rt_.blending)
        return 1.0f;
    return rt_.blend.weightAt(blendProgress());
}

Camera* CameraBrain::outputCamera() const {
    return attached() ? gameObject().getComponent<Camera>() : nullptr;
}

void CameraBrain::manualUpdate() {
    if (!attached())
        return;
    const TimeState& t = gameObject().engine().time();
    step(ignoreTimeScale ? t.unscaledDeltaTime : t.deltaTime);
}

void CameraBrain::setOverride(VirtualCamera* camera, VirtualCamera* blendFrom, float weight) {
    if (!camera) {
        clearOverride();
        return;
    }
    rt_.overrideCamera = camera;
    rt_.overrideFrom = blendFrom;
    rt_.overrideWeight = clamp01(isFinite(weight) ? weight : 1.0f);
}

void CameraBrain::clearOverride() {
    rt_.overrideCamera = nullptr;
    rt_.overrideFrom = nullptr;
    rt_.overrideWeight = 1.0f;
}

void CameraBrain::startBlend(VirtualCamera* from) {
    // The first camera the brain ever takes is a cut: there is no view to blend from.
    if (defaultBlend.isCut() || !rt_.everLive) {
        // A cut also drops a blend that is still running.
        rt_.blending = false;
        return;
    }
    // The definition is copied, so editing defaultBlend does not disturb a blend under way.
    rt_.blend = defaultBlend;
    rt_.blendElapsed = 0.0f;
    rt_.blendJustStarted = true;
    // An interrupted blend (or a camera that is gone) blends on from the view as it was.
    rt_.blendFromSnapshot = rt_.blending || from == nullptr;
    rt_.blendFrom = rt_.blendFromSnapshot ? nullptr : from;
    // The base still holds the previous step's view here; step() replaces it only after this call.
    rt_.blendFromState = rt_.base;
    rt_.blending = true;
}

CameraState CameraBrain::blendedBase(float deltaTime) {
    VirtualCamera* active = rt_.active.get();
    // The pointer is not checked here: step() must assign the active camera and find it non-null
    // before calling.
    const CameraState to = active->updateState();
    if (!rt_.blending)
        return to;
    // The first step of a blend shows progress 0, whatever its delta. With a time of 2 and steps
    // of 0.5 the progress goes 0, 0.25, 0.5, 0.75, and the fifth step ends the blend.
    if (rt_.blendJustStarted)
        rt_.blendJustStarted = false;
    else if (deltaTime > 0.0f)
        rt_.blendElapsed += deltaTime;
    if (rt_.blendElapsed >= rt_.blend.time) {
        rt_.blending = false;
        rt_.blendFrom = nullptr;
        return to;
    }
    if (!rt_.blendFromSnapshot) {
        // The outgoing camera keeps updating, so the blend follows its motion; if the reference
        // comes back null, the last stored state is used instead.
        if (VirtualCamera* from = rt_.blendFrom.get())
            rt_.blendFromState = from->updateState();
    }
    return CameraState::lerp(rt_.blendFromState, to, blendWeight());
}

void CameraBrain::step(float deltaTime) {
    if (!attached())
        return;
    Engine& engine = gameObject().engine();
    CameraSystem& system = engine.subsystem<CameraSystem>();

    VirtualCamera* pick = system.highestPriority();
    VirtualCamera* current = rt_.active.get();
    bool activated = false;
    if (pick != current) {
        if (pick) {
            // This must run before everLive is set, since startBlend() reads the flag to make the
            // first camera a cut.
            startBlend(current);
            rt_.everLive = true;
            activated = true;
        } else {
            // With no camera left to pick, the base is not recomputed and the view holds where it
            // was.
            rt_.blending = false;
        }
        rt_.active = pick;
    }

    if (rt_.active.get()) {
        rt_.base = blendedBase(deltaTime);
        rt_.hasBase = true;
    } else if (!rt_.hasBase) {
        // Before any virtual camera is live, the object's own pose becomes the base. It is taken
        // once, and later steps write that same pose back.
        rt_.base.position = transform().position();
        rt_.base.rotation = transform().rotation();
        if (Camera* cam = outputCamera())
            rt_.base.fieldOfView = cam->fieldOfView;
        rt_.hasBase = true;
    }

    CameraState out = rt_.base;
    if (VirtualCamera* over = rt_.overrideCamera.get()) {
        const CameraState top = over->updateState();
        CameraState below = out;
        // Without a camera to blend from, the override is weighted against the normal view. That
        // view was updated above, so priorities and blends go on underneath.
        if (VirtualCamera* from = rt_.overrideFrom.get())
            below = from->updateState();
        out = CameraState::lerp(below, top, rt_.overrideWeight);
    }
    // The shake goes into the copy only; added to the base, it would pile up while the view is
    // held and leak into the next blend.
    out.position += system.impulseDisplacement(engine.time().time);
    rt_.output = out;

    transform().setPositionAndRotation(out.position, out.rotation);
    if (Camera* cam = outputCamera())
        cam->fieldOfView = out.fieldOfView;
    // Fired last, so listeners already see the new state and transform.
    if (activated)
        cameraActivated.invoke();
}

void CameraBrain::onEnable() {
    gameObject().engine().subsystem<CameraSystem>().add(*this);
}

void CameraBrain::onDisable() {
    if (auto* s = gameObject().engine().findSubsystem<CameraSystem>())
        s->remove(*this);
}

KARVOSSA_REFLECT(CameraBrain) {
    // The values must match the order of the enumerators in the header.
    reflect::Enum<CameraUpdateMethod>("CameraUpdateMethod",
                                      {{"PhysicsStep", 0}, {"LateFrame", 1}, {"Smart", 2}, {"Manual", 3}});
    reflect::Class<CameraBrain>("CameraBrain")
        .base<Behaviour>()
        .field("defaultBlend", &CameraBrain::defaultBlend)
        .field("updateMethod", &CameraBrain::updateMethod)
        .field("ignoreTimeScale", &CameraBrain::ignoreTimeScale)
        .field("cameraActivated", &CameraBrain::cameraActivated)
        .property("isBlending", &CameraBrain::isBlending)
        .property("blendProgress", &CameraBrain::blendProgress)
        .op("setUpdateMethod", &CameraBrain::setUpdateMethod)
        .op("manualUpdate", &CameraBrain::manualUpdate);
}

} // namespace engine
