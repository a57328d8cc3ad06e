// The camera rig's script step:
//   {"lookAt": TARGET_OR_POINT, "timeout": S}
// turns the rig the way a player's mouse or right stick does: every frame it sets the look
// axes "Mouse X" and "Mouse Y" from how far the rig's pivot is turned from the target, until
// the pivot faces it (its heading within a degree, and its pitch within a degree of the one
// that points at the target, or held at the rig's pitch limit on that side). It makes input
// only; the rig turns on its own physics steps. It lets go of the axes when it ends, and fails
// at the timeout naming the angles left.
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/scene/script_ext.h"
#include "game/cameras/camera_manager.h"
#include "game/player/controller_input_manager.h"

#include <cmath>
#include <limits>
#include <memory>

namespace game {

namespace {

using engine::Value;
using engine::Vec3;
using engine::script::Context;
using engine::script::Outcome;
using engine::script::Progress;

constexpr double kDefaultTimeout = 5.0;
constexpr float kFacing = 1.0f; // degrees
// The pitch the rig allows: -20 (up) to +40 (down) degrees.
constexpr float kPitchUp = -20.0f;
constexpr float kPitchDown = 40.0f;
// Share of the angle left that one physics step turns. The axes set now are read from the
// next frame on, so a larger share would overshoot.
constexpr float kGain = 0.25f;
// The fastest a hand turns the view: this many degrees per physics step.
constexpr float kMaxStep = 4.5f;

float wrap180(float deg) {
    deg = std::fmod(deg + 180.0f, 360.0f);
    if (deg < 0.0f)
        deg += 360.0f;
    return deg - 180.0f;
}

struct Angles {
    float yaw = 0.0f, pitch = 0.0f;         // where the pivot looks
    float wantYaw = 0.0f, wantPitch = 0.0f; // where the target is (pitch within the limits)
    float yawLeft() const { return wrap180(wantYaw - yaw); }
    float pitchLeft() const { return wantPitch - pitch; }
};

// From where `view` stands and looks (the pivot, or the camera), with `pitch` its tilt.
Angles anglesOf(const engine::Transform& view, float pitch, Vec3 target) {
    Angles a;
    const Vec3 f = view.forward();
    a.yaw = std::atan2(f.x, f.z) * engine::kRad2Deg;
    a.pitch = pitch;
    const Vec3 d = target - view.position();
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    a.wantYaw = flat > 1e-4f ? std::atan2(d.x, d.z) * engine::kRad2Deg : a.yaw;
    // A positive pitch tilts the forward axis down.
    a.wantPitch =
        engine::clamp(std::atan2(-d.y, std::max(flat, 1e-4f)) * engine::kRad2Deg, kPitchUp, kPitchDown);
    return a;
}

std::string degrees(float d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(d));
    return buf;
}

class Look {
public:
    Look(Context& ctx, CameraManager& rig, const Value& step)
        : ctx_(ctx), rig_(&rig), target_(step["lookAt"]), name_(engine::script::pointName(target_)),
          timeout_(engine::script::numberOr(step, "timeout", kDefaultTimeout)),
          crosshair_(step.has("crosshair") && step["crosshair"].asBool()),
          deadline_(ctx.runTime() + timeout_) {}

    Progress step() {
        CameraManager* rig = rig_.get();
        engine::Transform* pivot = rig ? rig->FollowTarget.get() : nullptr;
        if (!pivot)
            return finish(Progress::failed("the camera rig has no pivot (FollowTarget)"));
        std::string error;
        const auto target = engine::script::pointOf(ctx_, target_, error);
        if (!target)
            return finish(Progress::failed(error));
        const float pivotPitch = wrap180(pivot->localEulerAngles().x);
        Angles a = anglesOf(*pivot, pivotPitch, *target);
        if (crosshair_) {
            engine::Camera* cam = rig->rigCamera();
            if (!cam)
                return finish(Progress::failed("the camera rig has no camera to aim through"));
            const engine::Transform& view = cam->transform();
            const Vec3 f = view.forward();
            const float camPitch =
                std::atan2(-f.y, std::sqrt(f.x * f.x + f.z * f.z)) * engine::kRad2Deg;
            a = anglesOf(view, camPitch, *target);
            // The pivot's limits hold the view too: at a limit the pitch left on that side is spent.
            if ((pivotPitch <= kPitchUp + 0.5f && a.pitchLeft() < 0.0f) ||
                (pivotPitch >= kPitchDown - 0.5f && a.pitchLeft() > 0.0f))
                a.wantPitch = a.pitch;
        }
        if (std::fabs(a.yawLeft()) <= kFacing && std::fabs(a.pitchLeft()) <= kFacing)
            return finish(Progress::done());
        if (ctx_.runTime() + 1e-6 >= deadline_)
            return finish(Progress::failed(
                "did not face it within " + engine::script::numberText(static_cast<float>(timeout_)) +
                " s: " + where(a) +
                (rig->Controller && !rig->Controller->CanControl ? "; the player could not be controlled"
                                                                 : "")));
        // Degrees per physics step = axis x m_TurnSpeed x Senstivity; the tilt turns the other way.
        const float perUnit = rig->m_TurnSpeed * rig->Senstivity;
        if (std::fabs(perUnit) < 1e-5f)
            return finish(Progress::failed("the camera rig does not turn (m_TurnSpeed x Senstivity is 0)"));
        auto axis = [&](float left) { return engine::clamp(left * kGain, -kMaxStep, kMaxStep) / perUnit; };
        input().setScriptedAxis("Mouse X", axis(a.yawLeft()));
        input().setScriptedAxis("Mouse Y", -axis(a.pitchLeft()));
        return Progress::going(where(a));
    }

private:
    engine::InputSystem& input() { return ctx_.engine().subsystem<engine::InputSystem>(); }

    std::string where(const Angles& a) const {
        return std::string(crosshair_ ? "the crosshair is " : "the camera rig looks ") + degrees(a.yawLeft()) + " degrees of heading and " +
               degrees(a.pitchLeft()) + " of pitch away from " + name_ + " (heading " + degrees(a.yaw) +
               ", pitch " + degrees(a.pitch) + "; wanted " + degrees(a.wantYaw) + ", " +
               degrees(a.wantPitch) + ")";
    }

    Progress finish(Progress p) {
        input().setScriptedAxis("Mouse X", std::numeric_limits<float>::quiet_NaN());
        input().setScriptedAxis("Mouse Y", std::numeric_limits<float>::quiet_NaN());
        return p;
    }

    Context& ctx_;
    engine::Ref<CameraManager> rig_;
    Value target_;
    std::string name_;
    double timeout_;
    bool crosshair_ = false;
    double deadline_;
};

Outcome lookAt(Context& ctx, const Value& step) {
    const std::string name = engine::script::pointName(step["lookAt"]);
    CameraManager* rig = CameraManager::Instance();
    if (!rig)
        return Outcome::failure("lookAt " + name +
                                ": there is no camera rig (CameraManager) in the loaded scenes");
    auto look = std::make_shared<Look>(ctx, *rig, step);
    Progress first = look->step();
    if (first.state == Progress::State::Done)
        return Outcome::success();
    if (first.state == Progress::State::Failed)
        return Outcome::failure("lookAt " + name + ": " + first.message);
    return Outcome::going([look, name] {
        Progress p = look->step();
        if (p.state == Progress::State::Failed)
            p.message = "lookAt " + name + ": " + p.message;
        return p;
    });
}

std::string checkLookAt(const Value& step) {
    for (const Value::Member& m : step.asRecord())
        if (m.key != "lookAt" && m.key != "timeout" && m.key != "crosshair" && m.key != "at")
            return "unknown key \"" + m.key + "\"";
    std::string why = engine::script::checkTargetOrPoint(step["lookAt"], "lookAt");
    if (why.empty())
        why = engine::script::checkOptionalNumber(step, "timeout", "seconds of run time");
    if (why.empty() && step.has("crosshair") && !step["crosshair"].isBool())
        why = "\"crosshair\" must be true or false";
    return why;
}

[[maybe_unused]] const bool kRegistered = [] {
    engine::script::registerStep("lookAt", lookAt, checkLookAt);
    engine::script::declareStepKeys("lookAt", {"timeout", "crosshair"});
    return true;
}();

} // namespace

} // namespace game
