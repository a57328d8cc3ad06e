/*
 * Drives a car by turning a stored command into pedal and steering inputs on each physics step. A
 * command first claims the car through takeControl, then stores its path or flee point, speed
 * limit and mode in rt_, replacing the one before. fixedUpdate hands over to drive, which moves on
 * through the waypoints, picks a point to steer at and takes the lowest of several speed limits.
 * Stuck detection comes last and can override the result with a short spell of reversing. Path
 * distances ignore height.
 */
#include "engine/vehicle/ai_driver.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"
#include "engine/vehicle/car_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// The answer of obstacleSpeed for a free road: being above any finite speed, it never lowers the
// wanted one.
constexpr float kInf = std::numeric_limits<float>::infinity();
// The height above the car's origin its obstacle rays run at: bumpers, not the road.
constexpr float kProbeHeight = 0.6f;

// Without the height, a waypoint placed above or below the road can still be reached.
Vec3 flat(Vec3 v) {
    return {v.x, 0.0f, v.z};
}

float flatDistance(Vec3 a, Vec3 b) {
    return glm::length(flat(b - a));
}

Vec3 rotateYaw(Vec3 v, float degrees) {
    return angleAxis(degrees, vec3::up) * v;
}

} // namespace

void AIDriver::awake() {
    rt_.car = gameObject().getComponent<CarController>();
    if (!rt_.car)
        Log::warning("AIDriver on " + gameObject().path() +
                     ": no CarController on its object; it cannot drive");
}

VehicleStatus AIDriver::status() const {
    const CarController* c = car();
    return c ? c->status : VehicleStatus::Parked;
}

void AIDriver::setStatus(VehicleStatus s) {
    if (CarController* c = car())
        c->setStatus(s);
}

// Called by the commands before they store anything of their own, so a refusal leaves the earlier
// path and mode in place. It looks for the car again in case the controller was added after awake.
bool AIDriver::takeControl(const char* what) {
    if (!rt_.car && attached())
        rt_.car = gameObject().getComponent<CarController>();
    CarController* c = car();
    if (!c) {
        Log::warning(std::string("AIDriver on ") + gameObject().path() + ": no CarController; " + what +
                     " is ignored");
        return false;
    }
    // A command never takes the car from the player.
    if (c->status == VehicleStatus::PlayerDriving) {
        Log::warning(std::string("AIDriver on ") + gameObject().path() + ": the player drives this car; " +
                     what + " is ignored");
        return false;
    }
    c->setStatus(VehicleStatus::AIDriving);
    rt_.arrived = false;
    rt_.stuckTimer = 0.0f;
    rt_.reverseTimer = 0.0f;
    // The first leg of the path runs from here to the first waypoint.
    rt_.start = transform().position();
    rt_.index = 0;
    return true;
}

void AIDriver::driveTo(Vec3 point, float limit) {
    // One NaN here would spread through the distances into the steering and pedals.
    if (!isFinite(point)) {
        Log::warning("AIDriver on " + gameObject().path() + ": driveTo a point that is not finite; ignored");
        return;
    }
    if (!takeControl("driveTo"))
        return;
    rt_.path = {DriveWaypoint{point, 0.0f}};
    // A limit of 0 means none of its own, and limitOf then falls back to speedLimit. Negative and
    // non-finite values are turned into that.
    rt_.commandLimit = isFinite(limit) ? std::max(0.0f, limit) : 0.0f;
    rt_.mode = AIDriveMode::DriveTo;
}

void AIDriver::followPath(const std::vector<Vec3>& points, float limit) {
    std::vector<DriveWaypoint> path;
    path.reserve(points.size());
    for (const Vec3& p : points)
        path.push_back({p, 0.0f});
    followWaypoints(std::move(path));
    // Must follow followWaypoints, which sets commandLimit to 0.
    rt_.commandLimit = isFinite(limit) ? std::max(0.0f, limit) : 0.0f;
}

void AIDriver::followWaypoints(std::vector<DriveWaypoint> path) {
    // Bad points are dropped and the rest keep their order; the path is refused only if none
    // remain.
    std::erase_if(path,
                  [](const DriveWaypoint& w) { return !isFinite(w.position) || !isFinite(w.speedLimit); });
    if (path.empty()) {
        Log::warning("AIDriver on " + gameObject().path() + ": a path without (finite) points; it stops");
        stop();
        return;
    }
    if (!takeControl("followPath"))
        return;
    rt_.path = std::move(path);
    rt_.commandLimit = 0.0f;
    rt_.mode = AIDriveMode::FollowPath;
}

// Extends the path under way, or sets off again if the car had already arrived. With 5 points
// finished and 3 added, it resumes at index 5, on a leg that starts where the car stands now.
void AIDriver::appendWaypoints(const std::vector<DriveWaypoint>& more) {
    // Read before the points are added, because takeControl clears arrived.
    const bool finished = rt_.arrived && rt_.mode == AIDriveMode::Stopping && !rt_.path.empty();
    const int first = static_cast<int>(rt_.path.size());
    for (const DriveWaypoint& w : more)
        if (isFinite(w.position) && isFinite(w.speedLimit))
            rt_.path.push_back(w);
    // With more than one point to visit, the path rules apply, loopPath among them.
    if (rt_.mode == AIDriveMode::DriveTo)
        rt_.mode = AIDriveMode::FollowPath;
    if (finished && first < static_cast<int>(rt_.path.size()) && takeControl("appendWaypoints")) {
        // Set after takeControl, which puts the index back to 0.
        rt_.index = first;
        rt_.start = transform().position();
        rt_.mode = AIDriveMode::FollowPath;
    }
}

void AIDriver::fleeFrom(Vec3 point, float limit) {
    if (!isFinite(point) || !takeControl("fleeFrom"))
        return;
    rt_.fleeFrom = point;
    rt_.commandLimit = isFinite(limit) ? std::max(0.0f, limit) : 0.0f;
    rt_.mode = AIDriveMode::Flee;
}

// The car stays under AI control, so drive keeps running and brakes it to rest. Clearing the timer
// ends a reversing spell at once.
void AIDriver::stop() {
    rt_.mode = AIDriveMode::Stopping;
    rt_.reverseTimer = 0.0f;
}

void AIDriver::setSpeedCap(float cap) {
    rt_.speedCap = cap > 0.0f ? cap : 0.0f; // NaN and negatives: 0
}

void AIDriver::driveToTransform(Transform* target) {
    if (target)
        driveTo(target->position());
}

void AIDriver::followPathOf(GameObject* parent) {
    if (!parent)
        return;
    std::vector<Vec3> points;
    for (const auto& child : parent->children())
        points.push_back(child->transform().position());
    followPath(points);
}

// Counts the waypoint being driven to: 5 points at index 2 leave 3.
int AIDriver::remainingWaypoints() const {
    if (rt_.mode != AIDriveMode::DriveTo && rt_.mode != AIDriveMode::FollowPath)
        return 0;
    return std::max(0, static_cast<int>(rt_.path.size()) - rt_.index);
}

void AIDriver::onDisable() {
    CarController* c = car();
    // A car that the player or someone else has taken over is left as it is. Otherwise the inputs
    // are cleared, so the last throttle does not outlive its driver.
    if (c && c->status == VehicleStatus::AIDriving) {
        c->clearInputs();
        c->setStatus(VehicleStatus::EmptyEngineRunning);
    }
}

void AIDriver::fixedUpdate() {
    CarController* c = car();
    // drive uses the car without checking it, so this test has to come first.
    if (!c || !c->isActiveAndEnabled() || c->status != VehicleStatus::AIDriving)
        return;
    drive(gameObject().engine().time().fixedDeltaTime);
}

// The waypoint's own limit wins, then the command's, then speedLimit; 0 means not set. With 8, 15
// and 20 the answer is 8, and with 0, 15 and 20 it is 15.
float AIDriver::limitOf(int waypoint) const {
    if (waypoint >= 0 && waypoint < static_cast<int>(rt_.path.size()) &&
        rt_.path[static_cast<std::size_t>(waypoint)].speedLimit > 0.0f)
        return rt_.path[static_cast<std::size_t>(waypoint)].speedLimit;
    return rt_.commandLimit > 0.0f ? rt_.commandLimit : speedLimit;
}

// Projects the car onto the current leg and walks distance along the path from there. Needs a path
// that is not empty and an index inside it.
Vec3 AIDriver::lookAheadPoint(Vec3 from, float distance) const {
    const auto& p = rt_.path;
    const int n = static_cast<int>(p.size());
    int j = rt_.index;
    const Vec3 prev = j == 0 ? rt_.start : p[static_cast<std::size_t>(j - 1)].position;
    const Vec3 seg = flat(p[static_cast<std::size_t>(j)].position - prev);
    const float len2 = glm::dot(seg, seg);
    // A leg of almost no length has no direction to project on, so the walk starts at its end.
    const float u = len2 > 1e-6f ? clamp01(glm::dot(flat(from - prev), seg) / len2) : 1.0f;
    Vec3 cur = prev + (p[static_cast<std::size_t>(j)].position - prev) * u;
    float left = distance;
    const bool loops = loopPath && rt_.mode == AIDriveMode::FollowPath;
    // The bound ends the walk on a looped path whose points all coincide, where left would never
    // shrink.
    for (int guard = 0; guard <= n; ++guard) {
        const Vec3 next = p[static_cast<std::size_t>(j)].position;
        const float d = flatDistance(cur, next);
        // With 12 to go and 5 left on this leg, left drops to 7 and the point lies 7 into the next
        // one.
        if (d >= left && d > 1e-5f)
            return cur + (next - cur) * (left / d);
        left -= d;
        cur = next;
        if (++j >= n) {
            // Near the end of an open path the target stays on the last point.
            if (!loops)
                return p.back().position;
            j = 0;
        }
    }
    return cur;
}

// The highest speed now from which comfortBraking can still meet each limit ahead. Each one allows
// sqrt(limit² + 2 * braking * distance), and the lowest result counts.
float AIDriver::pathSpeed(Vec3 from, float v) const {
    const auto& p = rt_.path;
    const int n = static_cast<int>(p.size());
    const bool loops = loopPath && rt_.mode == AIDriveMode::FollowPath;
    const float a = comfortBraking;
    float best = limitOf(rt_.index);
    float s = flatDistance(from, p[static_cast<std::size_t>(rt_.index)].position);
    // Braking distance plus a margin: at speed 20 with braking 4 that is 50 + 40 = 90. Points
    // further off cannot matter yet.
    const float budget = v * v / (2.0f * std::max(0.5f, a)) + 40.0f;
    Vec3 before = from;
    int j = rt_.index;
    for (int k = 0; k < 8 && s <= budget; ++k) {
        const Vec3 here = p[static_cast<std::size_t>(j)].position;
        const float lim = limitOf(j);
        // A limit of 5 at distance 13 with braking 4 allows sqrt(25 + 96) = 11 now. The 1 taken
        // off has the car slow just before the point.
        best = std::min(best, std::sqrt(lim * lim + 2.0f * a * std::max(0.0f, s - 1.0f)));
        int next = j + 1;
        if (next >= n)
            next = loops ? 0 : -1;
        if (next < 0) {
            // The planned stop is half of arriveDistance short of the point, so the car is still
            // rolling when it comes within arriveDistance and counts as arrived.
            best = std::min(best, std::sqrt(2.0f * a * std::max(0.0f, s - arriveDistance * 0.5f)));
            break;
        }
        const Vec3 after = p[static_cast<std::size_t>(next)].position;
        const Vec3 in = flat(here - before), out = flat(after - here);
        // Very short legs give no dependable direction, so no corner is read from them.
        if (glm::length(in) > 0.5f && glm::length(out) > 0.5f) {
            const float turn = angle(in, out) / kRad2Deg;
            if (turn > 0.15f) {
                // The look-ahead rounds a corner off to about this radius.
                const float radius =
                    std::max(3.0f, minLookAhead * 0.9f / std::tan(std::min(turn, 3.0f) * 0.5f));
                // A 90 degree turn with minLookAhead 6 gives radius 5.4; at cornerAcceleration 5
                // that allows sqrt(27), about 5.2. Sharper turns are cut off at 3 radians, where
                // the tangent is still finite.
                const float vc = std::sqrt(cornerAcceleration * radius);
                best = std::min(best, std::sqrt(vc * vc + 2.0f * a * std::max(0.0f, s - 2.0f)));
            }
        }
        s += flatDistance(here, after);
        before = here;
        j = next;
    }
    return best;
}

// Finds how far the car's front lies from its origin by casting a ray back at it from 15 ahead: a
// hit at 12.8 means 2.2. A negative stored value means not measured yet.
float AIDriver::noseDistance() {
    if (rt_.nose >= 0.0f)
        return rt_.nose;
    // Kept as the answer if the ray does not meet the car's own body.
    rt_.nose = 2.0f;
    const Rigidbody* own = gameObject().getComponent<Rigidbody>();
    const Transform& t = transform();
    const Vec3 from = t.position() + t.up() * kProbeHeight + t.forward() * 15.0f;
    for (const RaycastHit& h :
         Physics::raycastAll(from, -t.forward(), 15.0f, kAllLayers, TriggerHandling::Ignore))
        if (own && h.rigidbody == own) {
            rt_.nose = std::max(0.0f, 15.0f - h.distance);
            break;
        }
    return rt_.nose;
}

// Casts three parallel rays ahead and returns a speed that suits the nearest thing they meet.
float AIDriver::obstacleSpeed(Vec3 from, Vec3 forward, float steerDegrees) {
    const float nose = noseDistance();
    const Rigidbody* own = gameObject().getComponent<Rigidbody>();
    // Bent by half the steering angle, since the car swings into its turn gradually.
    const Vec3 dir = glm::normalize(rotateYaw(forward, steerDegrees * 0.5f));
    const Vec3 side = glm::normalize(glm::cross(vec3::up, dir));
    float nearest = kInf, otherSpeed = 0.0f;
    for (const float offset : {0.0f, -0.8f, 0.8f}) {
        const Vec3 origin = from + vec3::up * kProbeHeight + side * offset;
        for (const RaycastHit& h :
             Physics::raycastAll(origin, dir, obstacleRange + nose, static_cast<std::uint32_t>(obstacleMask),
                                 TriggerHandling::Ignore)) {
            // Surfaces tilted less than about 53 degrees count as ground to drive on, so a ramp
            // does not stop the car.
            if ((own && h.rigidbody == own) || h.normal.y > 0.6f)
                continue;
            const float d = h.distance - nose;
            if (d < nearest) {
                nearest = d;
                // Speed along the ray. Something coming towards the car counts as standing still.
                otherSpeed = h.rigidbody ? std::max(0.0f, glm::dot(h.rigidbody->velocity(), dir)) : 0.0f;
            }
            break;
        }
    }
    if (nearest == kInf)
        return kInf;
    // What it can stop from within the gap, allowing for the time the brakes take to bite.
    const float v = std::abs(car()->speed());
    // At speed 10 with a hit 20 ahead and followGap 4, 20 - 4 - 3 = 13 is left; behind a standing
    // car and with braking 4 that allows about 10.2.
    const float clear = nearest - followGap - v * 0.3f;
    if (clear <= 0.0f)
        return 0.5f * otherSpeed; // too close: fall back behind it
    return std::sqrt(otherSpeed * otherSpeed + 2.0f * comfortBraking * clear);
}

void AIDriver::drive(float dt) {
    CarController& c = *car();
    const Transform& t = transform();
    const Vec3 pos = t.position();
    Vec3 forward = flat(t.forward());
    // A car standing on its nose or tail has no flat heading, and normalizing a zero vector would
    // give NaN.
    forward = glm::length(forward) > 1e-3f ? glm::normalize(forward) : vec3::forward;
    const float v = c.speed();

    float desired = 0.0f;
    Vec3 target = pos + forward * 10.0f;
    if (rt_.mode == AIDriveMode::DriveTo || rt_.mode == AIDriveMode::FollowPath) {
        const int n = static_cast<int>(rt_.path.size());
        const bool loops = loopPath && rt_.mode == AIDriveMode::FollowPath;
        // At most n waypoints are ticked off in a step; a small loop wholly within reach would
        // otherwise never end.
        for (int guard = 0; guard < n && rt_.index < n; ++guard) {
            const Vec3 wp = rt_.path[static_cast<std::size_t>(rt_.index)].position;
            const Vec3 prev =
                rt_.index == 0 ? rt_.start : rt_.path[static_cast<std::size_t>(rt_.index - 1)].position;
            const bool last = rt_.index == n - 1 && !loops;
            const Vec3 seg = flat(wp - prev);
            // Past the line through the waypoint across the leg. A car that swings wide of a point
            // goes on to the next one instead of circling back.
            const bool passed = glm::length(seg) > 0.1f && glm::dot(flat(pos - wp), seg) > 0.0f;
            const float reach = last ? arriveDistance : std::max(arriveDistance, minLookAhead * 0.5f);
            // The last point of an open path has to be reached, not just passed.
            if (flatDistance(pos, wp) >= reach && (last || !passed))
                break;
            if (last) {
                rt_.arrived = true;
                // Set before the callback, so a listener can give a new command without it being
                // overwritten here. The mode is tested again below for that reason.
                rt_.mode = AIDriveMode::Stopping;
                arrived.invoke();
                break;
            }
            if (++rt_.index >= n) {
                rt_.index = 0;
                // On a loop, the leg to the first point starts at the last one.
                rt_.start = rt_.path.back().position;
            }
        }
        if (rt_.mode != AIDriveMode::Stopping) {
            // Looks further ahead at speed: with 6 and 0.5, a speed of 10 gives 11. A short
            // distance when fast would make the car weave.
            target = lookAheadPoint(pos, minLookAhead + lookAheadTime * std::abs(v));
            desired = pathSpeed(pos, std::abs(v));
        }
    } else if (rt_.mode == AIDriveMode::Flee) {
        Vec3 away = flat(pos - rt_.fleeFrom);
        // With fleeDistance 0 the car flees until another command comes.
        if (fleeDistance > 0.0f && glm::length(away) >= fleeDistance) {
            rt_.arrived = true;
            rt_.mode = AIDriveMode::Stopping;
            arrived.invoke();
        } else {
            // Right on top of the point there is no direction away from it, so it drives straight
            // on.
            away = glm::length(away) > 0.1f ? glm::normalize(away) : forward;
            target = pos + away * 25.0f;
            desired = rt_.commandLimit > 0.0f ? rt_.commandLimit : speedLimit;
        }
    }

    const bool moving = rt_.mode == AIDriveMode::DriveTo || rt_.mode == AIDriveMode::FollowPath ||
                        rt_.mode == AIDriveMode::Flee;
    float steer = 0.0f, steerDegrees = 0.0f;
    if (moving) {
        // The target in the car's own frame, z ahead and x to the side steered by positive values.
        const Vec3 local = glm::conjugate(t.rotation()) * (target - pos);
        const float d2 = local.x * local.x + local.z * local.z;
        if (local.z < 0.2f * std::sqrt(d2)) {
            // Behind or beside: full lock towards it, slowly.
            steerDegrees = (local.x >= 0.0f ? 1.0f : -1.0f) * 90.0f;
            desired = std::min(desired, 5.0f);
        } else if (d2 > 1e-4f) {
            // Curvature of the circle that leaves along the car's heading and passes through the
            // target. For x 2 and z 10 it is 4 / 104, a radius of 26; a wheelbase of 2.6 then
            // needs about 5.7 degrees.
            const float curvature = 2.0f * local.x / d2;
            steerDegrees = std::atan(curvature * c.wheelbase()) * kRad2Deg;
            desired = std::min(desired, std::sqrt(cornerAcceleration / std::max(std::abs(curvature), 1e-4f)));
        }
        // A fraction of full lock, so the 90 degrees from above becomes 1 or -1.
        steer = clamp(steerDegrees / std::max(1.0f, c.steerLimit()), -1.0f, 1.0f);
        rt_.blocked = false;
        // Being held back on purpose counts as blocked, which keeps the stuck timer from running
        // while the car waits.
        if (rt_.speedCap < desired) {
            desired = rt_.speedCap;
            rt_.blocked = true;
        }
        if (avoidObstacles) {
            // Uses the angle left after clamping, which is the one the wheels can really take.
            const float clearSpeed = obstacleSpeed(pos, forward, steer * c.steerLimit());
            if (clearSpeed < desired) {
                desired = clearSpeed;
                rt_.blocked = true;
            }
            if (rt_.mode == AIDriveMode::Flee && rt_.blocked) {
                // Fleeing into a wall: turn to the side with more room.
                auto room = [&](float yaw) {
                    const Vec3 dir = rotateYaw(forward, yaw);
                    const auto hit =
                        Physics::raycast(pos + vec3::up * kProbeHeight, dir, 25.0f,
                                         static_cast<std::uint32_t>(obstacleMask), TriggerHandling::Ignore);
                    return hit ? hit->distance : 25.0f;
                };
                steer = room(35.0f) >= room(-35.0f) ? 1.0f : -1.0f;
                // Near a wall the wanted speed can be 0, and a standing car cannot turn away.
                desired = std::max(desired, 4.0f);
            }
        }
    } else {
        rt_.blocked = false;
    }
    // Stored before the reversing branch, so it tells the wanted speed even while the car backs
    // out.
    rt_.desired = desired;

    // Backing out of a spot where it cannot go on.
    if (rt_.reverseTimer > 0.0f) {
        rt_.reverseTimer -= dt;
        c.setInputs(-0.6f, rt_.reverseSteer, false);
        return;
    }
    // Stuck means pressing the throttle and not moving with nothing known in the way. One step
    // that fails the test restarts the count.
    if (moving && desired > 1.5f && !rt_.blocked && std::abs(v) < 0.3f && c.throttleInput() > 0.3f)
        rt_.stuckTimer += dt;
    else
        rt_.stuckTimer = 0.0f;
    if (rt_.stuckTimer > 1.5f) {
        rt_.stuckTimer = 0.0f;
        rt_.reverseTimer = 1.2f;
        // Opposite lock while reversing swings the nose towards the side it wanted to go.
        rt_.reverseSteer = steer >= 0.0f ? -1.0f : 1.0f;
        c.setInputs(-0.6f, rt_.reverseSteer, false);
        return;
    }

    const float err = desired - v;
    if (desired < 0.5f && std::abs(v) < 1.5f) {
        c.setInputs(0.0f, steer, true); // stopped, or nearly: hold it
    } else if (err > 0.0f) {
        // An error of 1 gives 0.35 throttle and one of 3 gives full. The floor of 0.08 keeps small
        // errors from dying out.
        c.setInputs(clamp(0.35f * err, 0.08f, 1.0f), steer, false);
    } else if (err > -1.5f || v < 1.5f) {
        // A little too fast: coast. (Back pedal near rest would engage reverse.)
        c.setInputs(0.0f, steer, v < 1.5f && desired < 0.5f);
    } else {
        // An error of -2 brakes at 0.45 and one of -3 at 0.9, so the pedal goes down further the
        // more the car is over its speed.
        c.setInputs(clamp(0.45f * (err + 1.0f), -1.0f, -0.05f), steer, false);
    }
}

// The enum numbers have to match AIDriveMode. speedCap is written through setSpeedCap, so values
// set by name get the same handling of NaN and negatives.
KARVOSSA_REFLECT(AIDriver) {
    reflect::Enum<AIDriveMode>(
        "AIDriveMode", {{"Idle", 0}, {"DriveTo", 1}, {"FollowPath", 2}, {"Flee", 3}, {"Stopping", 4}});
    reflect::Class<AIDriver>("AIDriver")
        .base<Behaviour>()
        .field("speedLimit", &AIDriver::speedLimit)
        .field("arriveDistance", &AIDriver::arriveDistance)
        .field("minLookAhead", &AIDriver::minLookAhead)
        .field("lookAheadTime", &AIDriver::lookAheadTime)
        .field("comfortBraking", &AIDriver::comfortBraking)
        .field("cornerAcceleration", &AIDriver::cornerAcceleration)
        .field("avoidObstacles", &AIDriver::avoidObstacles)
        .field("obstacleRange", &AIDriver::obstacleRange)
        .field("obstacleMask", &AIDriver::obstacleMask)
        .field("followGap", &AIDriver::followGap)
        .field("fleeDistance", &AIDriver::fleeDistance)
        .field("loopPath", &AIDriver::loopPath)
        .field("arrived", &AIDriver::arrived)
        .property("mode", &AIDriver::mode)
        .property("hasArrived", &AIDriver::hasArrived)
        .property("waypointIndex", &AIDriver::waypointIndex)
        .property("desiredSpeed", &AIDriver::desiredSpeed)
        .property("speedCap", &AIDriver::speedCap, &AIDriver::setSpeedCap)
        .property("status", &AIDriver::status, &AIDriver::setStatus)
        .op("stop", &AIDriver::stop)
        .op("driveToTransform", &AIDriver::driveToTransform)
        .op("followPathOf", &AIDriver::followPathOf)
        .op("setStatus", &AIDriver::setStatus);
}

} // namespace engine
