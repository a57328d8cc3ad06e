// The vehicle kit's script step:
//   {"driveTo": TARGET_OR_POINT, "via": [TARGET_OR_POINT, ...], "within": R, "timeout": S}
// drives the car the player drives the way a player does: every frame it sets the throttle
// and steering axes that car's VehicleDriverInput reads ("Vertical" and "Horizontal" unless
// the car names others), and nothing else. The path is the given waypoints in order, then the
// point (straight to the point without "via"). Steering looks ahead along the path, farther
// the faster the car goes; the speed is what the corners and the stop at the end allow. It
// ends once the car stands within R metres of the point (on the ground plane) and has come to
// rest there, and lets go of the axes; it fails at the timeout naming the distance left.
#include "engine/vehicle/vehicle_script_steps.h"

#ifdef KARVOSSA_NO_SCENE

namespace engine {
void registerVehicleScriptSteps() {}
} // namespace engine

#else

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/scene/script_ext.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/vehicle_driver_input.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace engine {

namespace {

using script::Context;
using script::Outcome;
using script::Progress;

constexpr float kDefaultWithin = 3.0f;
constexpr double kDefaultTimeout = 120.0;
constexpr float kCruise = 12.0f;       // m/s on open road (about 43 km/h)
constexpr float kBraking = 4.0f;       // m/s² it plans to slow down with
constexpr float kCornerGrip = 4.5f;    // m/s² sideways it takes corners at
constexpr float kWaypointReach = 4.0f; // a waypoint counts as passed this close
constexpr float kAtRest = 0.5f;        // m/s

Vec3 flat(Vec3 v) {
    return {v.x, 0.0f, v.z};
}

float flatDistance(Vec3 a, Vec3 b) {
    return glm::length(flat(b - a));
}

std::string metres(float d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(d));
    return buf;
}

// The car the player drives: the first enabled controller whose status says so.
CarController* playerCar(Engine& engine) {
    CarController* found = nullptr;
    for (Scene* s : engine.loadedScenes()) {
        if (s->isLoading())
            continue;
        for (const auto& root : s->roots()) {
            root->visit(false, [&](const GameObject& g) {
                auto* c = const_cast<GameObject&>(g).getComponent<CarController>();
                if (c && c->isActiveAndEnabled() && c->status == VehicleStatus::PlayerDriving)
                    found = c;
                return !found;
            });
            if (found)
                return found;
        }
    }
    return nullptr;
}

VehicleDriverInput* controlsOf(CarController& car) {
    for (const auto& c : car.gameObject().components())
        if (auto* d = dynamic_cast<VehicleDriverInput*>(c.get());
            d && d->isActiveAndEnabled() && (!d->car || d->car.get() == &car))
            return d;
    return nullptr;
}

class Drive {
public:
    Drive(Context& ctx, CarController& car, VehicleDriverInput& controls, const Value& step)
        : ctx_(ctx), car_(&car), throttleAxis_(controls.throttleAxis), steerAxis_(controls.steerAxis),
          name_(script::pointName(step["driveTo"])),
          within_(static_cast<float>(script::numberOr(step, "within", kDefaultWithin))),
          timeout_(script::numberOr(step, "timeout", kDefaultTimeout)), deadline_(ctx.runTime() + timeout_) {
        for (const Value& v : step["via"].asList())
            marks_.push_back(v);
        marks_.push_back(step["driveTo"]);
        start_ = car.transform().position();
    }

    Progress step() {
        CarController* car = car_.get();
        if (!car || !car->isActiveAndEnabled())
            return finish(Progress::failed("the car is gone"));
        if (car->status != VehicleStatus::PlayerDriving)
            return finish(Progress::failed("the player no longer drives " + car->gameObject().path() +
                                           " (it is " + vehicleStatusName(car->status) + ")"));
        std::string error;
        if (!locate(error))
            return finish(Progress::failed(error));
        const Vec3 pos = car->transform().position();
        const float v = car->speed();
        if (flatDistance(pos, points_.back()) <= within_) {
            if (std::abs(v) <= kAtRest)
                return finish(Progress::done());
            // Inside the circle: the pedal against the motion, straight on, until it stands.
            setAxes(v > 0.0f ? -1.0f : 1.0f, 0.0f);
            return Progress::going(where(*car, pos));
        }
        if (ctx_.runTime() + 1e-6 >= deadline_)
            return finish(Progress::failed(timedOut(*car, pos)));
        advance(pos);
        steer(*car, pos, v);
        if (glm::length(flat(pos - lastPlace_)) > 0.1f) {
            lastPlace_ = pos;
            lastMoved_ = ctx_.runTime();
        }
        return Progress::going(where(*car, pos));
    }

private:
    // The points of the path, read again each frame (a target may move).
    bool locate(std::string& error) {
        points_.clear();
        for (const Value& m : marks_) {
            const auto p = script::pointOf(ctx_, m, error);
            if (!p)
                return false;
            points_.push_back(*p);
        }
        return true;
    }

    void advance(Vec3 pos) {
        const std::size_t n = points_.size();
        while (index_ + 1 < n) {
            const Vec3 wp = points_[index_];
            const Vec3 leg = flat(wp - (index_ == 0 ? start_ : points_[index_ - 1]));
            const bool past = glm::length(leg) > 0.1f && glm::dot(flat(pos - wp), leg) > 0.0f;
            if (flatDistance(pos, wp) > std::max(within_, kWaypointReach) && !past)
                break;
            ++index_;
        }
    }

    Vec3 legStart() const { return index_ == 0 ? start_ : points_[index_ - 1]; }

    // The point `distance` metres along the path from the car's place on its present leg.
    Vec3 lookAhead(Vec3 pos, float distance) const {
        const Vec3 a = legStart(), b = points_[index_];
        const Vec3 ab = flat(b - a);
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 1e-6f ? clamp01(glm::dot(flat(pos - a), ab) / len2) : 1.0f;
        Vec3 cur = a + (b - a) * t;
        float left = distance;
        for (std::size_t j = index_; j < points_.size(); ++j) {
            const float d = flatDistance(cur, points_[j]);
            if (d >= left && d > 1e-5f)
                return cur + (points_[j] - cur) * (left / d);
            left -= d;
            cur = points_[j];
        }
        return points_.back();
    }

    float pathLeft(Vec3 pos) const {
        float d = flatDistance(pos, points_[index_]);
        for (std::size_t j = index_ + 1; j < points_.size(); ++j)
            d += flatDistance(points_[j - 1], points_[j]);
        return d;
    }

    // The speed the corner at the end of the present leg allows, on the way to it.
    float cornerSpeed(Vec3 pos) const {
        if (index_ + 1 >= points_.size())
            return kCruise;
        const Vec3 in = flat(points_[index_] - legStart()), out = flat(points_[index_ + 1] - points_[index_]);
        if (glm::length(in) < 0.5f || glm::length(out) < 0.5f)
            return kCruise;
        const float turn = angle(in, out) / kRad2Deg;
        if (turn < 0.15f)
            return kCruise;
        const float radius = std::max(4.0f, 4.5f / std::tan(std::min(turn, 3.0f) * 0.5f));
        const float vc = std::sqrt(kCornerGrip * radius);
        return std::sqrt(vc * vc +
                         2.0f * kBraking * std::max(0.0f, flatDistance(pos, points_[index_]) - 3.0f));
    }

    void steer(CarController& car, Vec3 pos, float v) {
        const Transform& t = car.transform();
        const Vec3 aim = lookAhead(pos, 4.0f + 0.4f * std::abs(v));
        float desired = std::min(kCruise, cornerSpeed(pos));
        desired = std::min(
            desired, std::sqrt(2.0f * kBraking * std::max(0.0f, pathLeft(pos) - within_ * 0.5f)) + 1.0f);
        const Vec3 local = glm::conjugate(t.rotation()) * (aim - pos);
        const float d2 = local.x * local.x + local.z * local.z;
        float steerDegrees = 0.0f;
        if (local.z < 0.2f * std::sqrt(d2)) {
            // Behind or beside: full lock towards it, slowly.
            steerDegrees = (local.x >= 0.0f ? 1.0f : -1.0f) * 90.0f;
            desired = std::min(desired, 4.0f);
        } else if (d2 > 1e-4f) {
            const float curvature = 2.0f * local.x / d2;
            steerDegrees = std::atan(curvature * car.wheelbase()) * kRad2Deg;
            desired = std::min(desired, std::sqrt(kCornerGrip / std::max(std::abs(curvature), 1e-4f)));
        }
        const float steer = clamp(steerDegrees / std::max(1.0f, car.steerLimit()), -1.0f, 1.0f);
        const float err = desired - v;
        float throttle = 0.0f;
        if (err > 0.0f)
            throttle = clamp(0.35f * err, 0.1f, 1.0f);
        else if (err < -1.5f && v > 1.5f)
            throttle = clamp(0.45f * (err + 1.0f), -1.0f, -0.05f); // braking; never into reverse
        setAxes(throttle, steer);
    }

    void setAxes(float throttle, float steer) {
        InputSystem& in = ctx_.engine().subsystem<InputSystem>();
        in.setScriptedAxis(throttleAxis_, throttle);
        in.setScriptedAxis(steerAxis_, steer);
    }

    std::string where(const CarController& car, Vec3 pos) const {
        return metres(pathLeft(pos)) + " m left along the path to " + name_ + ", " + car.gameObject().path() +
               " at " + script::pointText(pos) + " going " + script::numberText(car.speed()) + " m/s";
    }

    std::string timedOut(const CarController& car, Vec3 pos) const {
        std::string why = "did not arrive within " + script::numberText(static_cast<float>(timeout_)) +
                          " s: " + where(car, pos) + ", " + name_ + " at " +
                          script::pointText(points_.back());
        const double still = ctx_.runTime() - lastMoved_;
        if (still >= 1.0)
            why += "; it has not moved for " + script::numberText(static_cast<float>(still)) + " s";
        return why;
    }

    Progress finish(Progress p) {
        InputSystem& in = ctx_.engine().subsystem<InputSystem>();
        in.setScriptedAxis(throttleAxis_, std::numeric_limits<float>::quiet_NaN());
        in.setScriptedAxis(steerAxis_, std::numeric_limits<float>::quiet_NaN());
        return p;
    }

    Context& ctx_;
    Ref<CarController> car_;
    std::string throttleAxis_, steerAxis_;
    std::string name_;
    float within_;
    double timeout_;
    double deadline_;
    std::vector<Value> marks_;
    std::vector<Vec3> points_;
    Vec3 start_{0.0f};
    std::size_t index_ = 0;
    Vec3 lastPlace_{std::numeric_limits<float>::max()};
    double lastMoved_ = 0.0;
};

Outcome driveTo(Context& ctx, const Value& step) {
    const std::string name = script::pointName(step["driveTo"]);
    CarController* car = playerCar(ctx.engine());
    if (!car)
        return Outcome::failure("driveTo " + name + ": the player drives no car");
    VehicleDriverInput* controls = controlsOf(*car);
    if (!controls)
        return Outcome::failure("driveTo " + name + ": " + car->gameObject().path() +
                                " takes no player input (no enabled VehicleDriverInput)");
    InputSystem& in = ctx.engine().subsystem<InputSystem>();
    for (const std::string* axis : {&controls->throttleAxis, &controls->steerAxis})
        if (!in.hasAxis(*axis))
            return Outcome::failure("driveTo " + name + ": no input axis named \"" + *axis + "\"");
    auto drive = std::make_shared<Drive>(ctx, *car, *controls, step);
    Progress first = drive->step();
    if (first.state == Progress::State::Done)
        return Outcome::success();
    if (first.state == Progress::State::Failed)
        return Outcome::failure("driveTo " + name + ": " + first.message);
    return Outcome::going([drive, name] {
        Progress p = drive->step();
        if (p.state == Progress::State::Failed)
            p.message = "driveTo " + name + ": " + p.message;
        return p;
    });
}

std::string checkDriveTo(const Value& step) {
    for (const Value::Member& m : step.asRecord())
        if (m.key != "driveTo" && m.key != "via" && m.key != "within" && m.key != "timeout" && m.key != "at")
            return "unknown key \"" + m.key + "\"";
    std::string why = script::checkTargetOrPoint(step["driveTo"], "driveTo");
    if (why.empty() && step.has("via")) {
        if (!step["via"].isList())
            return "\"via\" is a list of waypoints, each a target or a point [x, y, z]";
        for (const Value& v : step["via"].asList())
            if (!script::checkTargetOrPoint(v, "via").empty())
                return "\"via\" holds " + v.dump() + ", which is neither a target nor a point [x, y, z]";
    }
    if (why.empty())
        why = script::checkOptionalNumber(step, "within", "a distance in metres");
    if (why.empty())
        why = script::checkOptionalNumber(step, "timeout", "seconds of run time");
    return why;
}

} // namespace

void registerVehicleScriptSteps() {
    static bool done = false;
    if (done)
        return;
    done = true;
    script::registerStep("driveTo", driveTo, checkDriveTo);
    script::declareStepKeys("driveTo", {"via", "within", "timeout"});
}

namespace {
[[maybe_unused]] const bool kRegistered = (registerVehicleScriptSteps(), true);
}

} // namespace engine

#endif
