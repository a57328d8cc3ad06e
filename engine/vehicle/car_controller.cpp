/*
 * Turns a driver's throttle, steer and handbrake inputs into engine force, brake, steering and
 * grip on each wheel of a WheelVehicleBody, and derives gear, revs and skid along the way. The
 * setters only store clamped targets; the fixed step reads them, smooths them, picks drive or
 * brake, shifts, computes one force and then shares it among the wheels. The status decides
 * whether those targets count at all: a car without a player or AI driver gets no throttle and a
 * held handbrake. The same step then rights a car that has lain flipped and still for long enough.
 * Physics steps do nothing until both the body and the rigidbody are found and the body is ready.
 */
#include "engine/vehicle/car_controller.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_vehicle_body.h"
#include "engine/reflect/reflect.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 6.28318531f;
// Below this speed a car counts as stopped: back engages reverse, forward engages first.
constexpr float kStopSpeed = 1.0f;
// A car tilted further than this from upright (its up axis below this height) has flipped.
constexpr float kFlippedUp = 0.5f;

// NaN and infinity become 0 rather than full lock or full throttle, so a bad input cannot get into
// the smoothed values, where it would persist from step to step.
float clampInput(float v) {
    return isFinite(v) ? clamp(v, -1.0f, 1.0f) : 0.0f;
}

// For Front the inner test is true and matches front wheels; for Rear it is false and matches the
// wheels whose `front` is false.
bool isDriven(DriveWheels drive, bool front) {
    return drive == DriveWheels::All || (drive == DriveWheels::Front) == front;
}

} // namespace

// The names match those registered for the enum at the end of the file; a value outside the enum
// gives "?".
const char* vehicleStatusName(VehicleStatus status) {
    switch (status) {
    case VehicleStatus::Parked:
        return "Parked";
    case VehicleStatus::EmptyEngineRunning:
        return "EmptyEngineRunning";
    case VehicleStatus::PlayerDriving:
        return "PlayerDriving";
    case VehicleStatus::AIDriving:
        return "AIDriving";
    }
    return "?";
}

// Stores targets only. The pedals and wheels move towards them in applyToWheels, at the configured
// rates.
void CarController::setInputs(float throttle, float steer, bool handbrake) {
    rt_.throttleTarget = clampInput(throttle);
    rt_.steerTarget = clampInput(steer);
    rt_.handbrake = handbrake;
}

void CarController::setThrottle(float throttle) {
    rt_.throttleTarget = clampInput(throttle);
}

void CarController::setSteer(float steer) {
    rt_.steerTarget = clampInput(steer);
}

void CarController::setHandbrake(bool on) {
    rt_.handbrake = on;
}

void CarController::clearInputs() {
    setInputs(0.0f, 0.0f, false);
}

void CarController::setStatus(VehicleStatus s) {
    // Setting the same status again must not drop the inputs, so repeated calls by whoever is
    // driving leave the pedals alone.
    if (s == status)
        return;
    status = s;
    // Whoever drives next starts from rest on the pedals; a driver who got out leaves the
    // steering where it was, as a real wheel would stay.
    rt_.throttleTarget = 0.0f;
    // The smoothed value goes too, not just its target; otherwise the old pedal would fade out
    // under the new driver.
    rt_.throttle = 0.0f;
    rt_.handbrake = false;
}

// Signed: negative when rolling backwards. It reads 0 until the body is ready, which gives
// steerLimit its full angle.
float CarController::speed() const {
    if (WheelVehicleBody* b = rt_.body.get(); b && b->isReady())
        return b->forwardSpeed();
    return 0.0f;
}

// Linear interpolation over points of (revs, torque), which must be sorted by revs; outside the
// curve the end values hold. With points (1000, 100) and (3000, 300), 2000 revs give 200. Two
// points at the same revs make a step and avoid a division by zero.
float CarController::engineTorque(float revs) const {
    if (torqueCurve.empty())
        return 0.0f;
    if (revs <= torqueCurve.front().x)
        return torqueCurve.front().y;
    for (std::size_t i = 1; i < torqueCurve.size(); ++i) {
        const Vec2 a = torqueCurve[i - 1];
        const Vec2 b = torqueCurve[i];
        if (revs <= b.x)
            return b.x > a.x ? a.y + (b.y - a.y) * (revs - a.x) / (b.x - a.x) : b.y;
    }
    return torqueCurve.back().y;
}

// The factor t * (2 - t) rises fast and flattens out: at half of steerFadeSpeed it is 0.5 * 1.5 =
// 0.75, so three quarters of the narrowing is already done. A steerFadeSpeed of 0 keeps
// maxSteerAngle at all speeds.
float CarController::steerLimit() const {
    const float t = steerFadeSpeed > 0.0f ? clamp01(std::abs(speed()) / steerFadeSpeed) : 0.0f;
    // Most of the narrowing comes early: a city corner at 30 km/h keeps most of the lock.
    return lerp(maxSteerAngle, highSpeedSteerAngle, t * (2.0f - t));
}

// Distance between the mean z of the front wheels and that of the rear ones. Without wheels at
// both ends it falls back to 2.5, and the floor of 0.5 keeps the result positive.
float CarController::wheelbase() const {
    const WheelVehicleBody* b = rt_.body.get();
    if (!b || b->wheels.empty())
        return 2.5f;
    float front = 0.0f, rear = 0.0f;
    int nf = 0, nr = 0;
    for (const VehicleWheel& w : b->wheels) {
        if (w.isFront) {
            front += w.connectionPoint.z;
            ++nf;
        } else {
            rear += w.connectionPoint.z;
            ++nr;
        }
    }
    if (nf == 0 || nr == 0)
        return 2.5f;
    return std::max(0.5f, front / float(nf) - rear / float(nr));
}

// Gears count from 1 while the vector counts from 0. Gear 0 or one past the top is clamped to the
// nearest forward gear, and an empty list acts as a single 1:1 gear.
float CarController::ratio(int g) const {
    if (g < 0)
        return reverseRatio;
    if (gearRatios.empty())
        return 1.0f;
    return gearRatios[static_cast<std::size_t>(clamp(g, 1, static_cast<int>(gearRatios.size())) - 1)];
}

// Mean radius of the driven wheels only, since they link road speed to engine revs. Both
// rpmAtSpeed and the drive force divide by it, hence the minimum of 0.05.
float CarController::wheelRadius() const {
    const WheelVehicleBody* b = rt_.body.get();
    if (!b)
        return 0.35f;
    float sum = 0.0f;
    int n = 0;
    for (const VehicleWheel& w : b->wheels)
        if (isDriven(driveWheels, w.isFront)) {
            sum += w.radius;
            ++n;
        }
    return n > 0 ? std::max(0.05f, sum / float(n)) : 0.35f;
}

// Wheel turns per second, times 60, times the gearing. At 10 m/s on a 0.35 m wheel that is about
// 273 turns a minute; with a ratio of 3 and a final drive of 4 the engine turns at about 3274.
float CarController::rpmAtSpeed(float v, int g) const {
    return std::abs(v) / (kTwoPi * wheelRadius()) * 60.0f * ratio(g) * finalDrive;
}

// The height of the up axis is the cosine of the tilt, so the limit of 0.5 means more than 60
// degrees from upright.
bool CarController::isFlipped() const {
    return transform().up().y < kFlippedUp;
}

// Looks up only what is still unset, so awake and onEnable can both call it.
void CarController::findParts() {
    if (!rt_.body)
        rt_.body = gameObject().getComponent<WheelVehicleBody>();
    if (!rt_.rigidbody)
        rt_.rigidbody = gameObject().getComponent<Rigidbody>();
}

void CarController::awake() {
    findParts();
    if (!rt_.body || !rt_.rigidbody)
        Log::warning("CarController on " + gameObject().path() +
                     ": needs a Rigidbody and a WheelVehicleBody on its object; it does nothing");
}

void CarController::onEnable() {
    findParts();
    rt_.gear = 1;
    rt_.shiftTimer = 0.0f;
    rt_.rpm = engineRunning() ? idleRpm : 0.0f;
}

void CarController::onDisable() {
    releaseWheels();
}

// Leaves the wheels in a state that needs no further steps from this component, since the last
// forces set would otherwise stay on them. The friction goes back to each wheel's own value in
// case the handbrake had lowered it, and gripLowered is cleared to match.
void CarController::releaseWheels() {
    WheelVehicleBody* b = rt_.body.get();
    if (!b)
        return;
    // The car is no longer driven: it rolls to rest on a light brake, wheels straight.
    for (int i = 0; i < b->wheelCount(); ++i) {
        b->setEngineForce(i, 0.0f);
        b->setSteering(i, 0.0f);
        b->setBrake(i, std::max(coastBrake * 4.0f, brakeForce * 0.1f));
        b->setFrictionSlip(i, b->wheels[static_cast<std::size_t>(i)].frictionSlip);
    }
    rt_.drive = rt_.brake = 0.0f;
    rt_.steerAngle = 0.0f;
    rt_.rpm = 0.0f;
    rt_.gripLowered = false;
}

void CarController::fixedUpdate() {
    WheelVehicleBody* b = rt_.body.get();
    Rigidbody* rb = rt_.rigidbody.get();
    // applyToWheels and updateFlip dereference both parts without checking, so this test has to
    // come first.
    if (!b || !rb || !b->isReady())
        return;
    const float dt = gameObject().engine().time().fixedDeltaTime;
    applyToWheels(dt);
    updateFlip(dt);
}

void CarController::applyToWheels(float dt) {
    WheelVehicleBody& b = *rt_.body;
    Rigidbody& rb = *rt_.rigidbody;
    // An undriven car asks for the steering it already has, so its wheels stay turned, and it
    // holds the handbrake.
    const bool driven = status == VehicleStatus::PlayerDriving || status == VehicleStatus::AIDriving;
    const float wantThrottle = driven ? rt_.throttleTarget : 0.0f;
    const float wantSteer = driven ? rt_.steerTarget : rt_.steer;
    const bool handbrake = driven ? rt_.handbrake : true;

    // Smoothed inputs: a key press ramps in, a release falls back faster.
    const bool throttleRises =
        std::abs(wantThrottle) > std::abs(rt_.throttle) && wantThrottle * rt_.throttle >= 0.0f;
    const float v0 = b.forwardSpeed();
    // Pressing against the direction of travel is braking and ramps in at brakeRate instead of
    // throttleRate.
    const bool braking =
        (wantThrottle < 0.0f && v0 > kStopSpeed) || (wantThrottle > 0.0f && v0 < -kStopSpeed);
    // Going from forward to back first falls at the release rate, because the signs differ; once
    // the value reaches zero it counts as rising again.
    const float rate = !throttleRises ? throttleReleaseRate : braking ? brakeRate : throttleRate;
    rt_.throttle = moveTowards(rt_.throttle, wantThrottle, rate * dt);
    const bool steerOut = std::abs(wantSteer) > std::abs(rt_.steer) && wantSteer * rt_.steer >= 0.0f;
    rt_.steer = moveTowards(rt_.steer, wantSteer, (steerOut ? steerRate : steerReturnRate) * dt);

    const float v = b.forwardSpeed();
    const float t = rt_.throttle;
    float drive = 0.0f, pedal = 0.0f;
    // One pedal axis both drives and brakes. Pulling back at 10 m/s in third gear gives pedal
    // only; once the speed is down to kStopSpeed the gear becomes -1 and the same input drives
    // backwards. The test looks at the gear as well as the speed, so a car rolling backwards in a
    // forward gear gets drive, not brake.
    if (t > 0.01f) {
        if (rt_.gear < 0 && v < -kStopSpeed)
            pedal = t;
        else {
            if (rt_.gear < 0)
                rt_.gear = 1;
            drive = t;
        }
    } else if (t < -0.01f) {
        if (rt_.gear > 0 && v > kStopSpeed)
            pedal = -t;
        else {
            rt_.gear = -1;
            drive = -t;
        }
    } else if (rt_.gear < 0 && v > kStopSpeed) {
        rt_.gear = 1; // rolling forward again on its own: out of reverse
    }

    // The automatic gearbox shifts on the revs the wheels give the engine.
    const int top = std::max(1, static_cast<int>(gearRatios.size()));
    if (rt_.shiftTimer > 0.0f)
        rt_.shiftTimer = std::max(0.0f, rt_.shiftTimer - dt);
    // An upshift starts the timer, which cuts the drive force until it runs out. A downshift
    // starts none. It also needs the lower gear to stay 300 revs below the upshift point: with
    // upshiftRpm at 6000 the lower gear must give less than 5700, or the box would hunt between
    // the two.
    if (rt_.gear > 0 && rt_.shiftTimer <= 0.0f) {
        if (rt_.gear < top && drive > 0.0f && rpmAtSpeed(v, rt_.gear) > upshiftRpm) {
            ++rt_.gear;
            rt_.shiftTimer = shiftTime;
        } else if (rt_.gear > 1 && rpmAtSpeed(v, rt_.gear) < downshiftRpm &&
                   rpmAtSpeed(v, rt_.gear - 1) < upshiftRpm - 300.0f) {
            --rt_.gear;
        }
    }
    // Keeps the gear valid if gearRatios was shortened while driving; 0 is not a gear here and
    // becomes first.
    rt_.gear = clamp(rt_.gear, -1, top);
    if (rt_.gear == 0)
        rt_.gear = 1;

    // Engine revs: from the wheels, the clutch slipping near rest.
    float revs = rpmAtSpeed(v, rt_.gear);
    if (!engineRunning()) {
        revs = 0.0f;
        drive = 0.0f;
    } else {
        // At rest the wheels give zero revs, so in first and reverse the throttle lifts the engine
        // towards clutchRpm, as a slipping clutch would. With idle at 900, clutch at 3000 and half
        // throttle the floor is 900 + 0.5 * 2100 = 1950.
        const bool launchGear = rt_.gear == 1 || rt_.gear < 0;
        const float floor = idleRpm + (launchGear ? drive * (clutchRpm - idleRpm) : 0.0f);
        revs = std::max(revs, floor);
    }
    // With a step of 0.02 s the counter moves at most 180 revs, or 54 when rising during a shift.
    // The force below uses `revs`, not this smoothed value.
    const float revRate = 9000.0f * dt; // the rev counter follows, it does not jump
    rt_.rpm = revs > rt_.rpm ? std::min(revs, rt_.rpm + revRate * (isShifting() ? 0.3f : 1.0f))
                             : std::max(revs, rt_.rpm - revRate);

    float force = 0.0f;
    if (drive > 0.0f && !isShifting()) {
        const float wheelRevs = rpmAtSpeed(v, rt_.gear);
        // The limiter tests the revs of the wheels, not `revs`, which the clutch floor may have
        // raised.
        const bool limited = wheelRevs >= maxRpm || (speedLimiter > 0.0f && v > speedLimiter) ||
                             (rt_.gear < 0 && v < -maxReverseSpeed);
        if (!limited) {
            // Torque through the gearing, divided by the wheel radius, gives force at the road:
            // 300 * 3 * 4 * 0.9 / 0.35 is about 9257 N. The cap is a share of the car's weight: at
            // 1000 kg and a tractionLimit of 0.8 it is 7848 N, so that is what remains.
            const float torque = engineTorque(std::max(revs, idleRpm)) * drive;
            force = torque * ratio(rt_.gear) * finalDrive * drivetrainEfficiency / wheelRadius();
            force = std::min(force, tractionLimit * rb.mass() * kGravity);
        }
    }
    rt_.drive = force > 0.0f ? drive : 0.0f;
    rt_.brake = pedal;
    // Ratios are used as positive numbers, with revs taken from the absolute speed; the direction
    // of reverse enters only here.
    if (rt_.gear < 0)
        force = -force;

    // A first pass over the wheels, because the second divides force and brake by these counts.
    int drivenOnGround = 0, nFront = 0, nRear = 0;
    rt_.grounded = 0;
    float worstGrip = 1.0f;
    for (int i = 0; i < b.wheelCount(); ++i) {
        const VehicleWheel& w = b.wheels[static_cast<std::size_t>(i)];
        (w.isFront ? nFront : nRear) += 1;
        const WheelState s = b.wheelState(i);
        if (!s.inContact)
            continue;
        ++rt_.grounded;
        // A skid value of 1 means full grip and lower means sliding, so the minimum is the worst
        // wheel.
        worstGrip = std::min(worstGrip, s.skid);
        if (isDriven(driveWheels, w.isFront))
            ++drivenOnGround;
    }

    rt_.steerAngle = rt_.steer * steerLimit();
    // Holds a stopped car in place, for example on a slope, while nobody asks for drive.
    const float stillHold = std::abs(v) < 0.5f && drive <= 0.0f ? brakeForce * 0.3f : 0.0f;
    const bool lowerGrip = handbrake && std::abs(v) > 3.0f;
    for (int i = 0; i < b.wheelCount(); ++i) {
        const VehicleWheel& w = b.wheels[static_cast<std::size_t>(i)];
        const bool drivenWheel = isDriven(driveWheels, w.isFront);
        // brakeBias is the front share, split evenly per axle. With a force of 6000, a bias of 0.6
        // and two wheels at each end, full pedal gives 1800 per front wheel and 1200 per rear one.
        float brake = pedal * brakeForce *
                      (w.isFront ? brakeBias / float(std::max(1, nFront))
                                 : (1.0f - brakeBias) / float(std::max(1, nRear)));
        if (!w.isFront && handbrake)
            brake += handbrakeForce / float(std::max(1, nRear));
        // Only driven wheels in contact count in the divisor, so when one of two lifts off the
        // other gets the whole force. With none on the ground there is no drive.
        float engine = drivenWheel && drivenOnGround > 0 ? force / float(drivenOnGround) : 0.0f;
        // The ray-cast wheel ignores its brake while it has engine force: one or the other.
        if (brake > 0.0f)
            engine = 0.0f;
        else if (engine == 0.0f)
            brake = std::max(coastBrake, stillHold / float(std::max(1, b.wheelCount())));
        b.setEngineForce(i, engine);
        b.setBrake(i, brake);
        b.setSteering(i, w.isFront ? rt_.steerAngle : 0.0f);
        // Friction is written only when the state changes, and only on rear wheels, so the
        // handbrake loosens the tail while the front still steers.
        if (!w.isFront && lowerGrip != rt_.gripLowered)
            b.setFrictionSlip(i, w.frictionSlip * (lowerGrip ? handbrakeGrip : 1.0f));
    }
    // Updated after the loop, so that every rear wheel sees the change.
    rt_.gripLowered = lowerGrip;

    // Air: drag against the motion, downforce while on the ground.
    const Vec3 vel = rb.velocity();
    // Drag grows with the square of the speed: velocity times its own length times the
    // coefficient. At 30 m/s a coefficient of 0.4 gives 360 N.
    const float s = glm::length(vel);
    if (s > 0.1f && dragCoefficient > 0.0f)
        rb.addForce(-vel * (s * dragCoefficient));
    if (rt_.grounded > 0 && downforce > 0.0f)
        rb.addForce(-transform().up() * (downforce * s * s));

    // Sliding: the wheels' own grip, or the car moving sideways.
    const float lateral = std::abs(glm::dot(vel, transform().right()));
    // Full slide is reached when the worst wheel is down to half its grip. Sideways motion adds
    // its own measure below: 1.5 m/s counts as none, 3.5 as half and 5.5 as full. The largest one
    // wins.
    float slide = rt_.grounded > 0 ? clamp01((1.0f - worstGrip) * 2.0f) : 0.0f;
    if (rt_.grounded > 0 && s > 3.0f)
        slide = std::max(slide, clamp01((lateral - 1.5f) / 4.0f));
    if (rt_.grounded > 0 && pedal > 0.8f && std::abs(v) > 8.0f)
        slide = std::max(slide, 0.35f); // hard braking squeals a little
    rt_.skid = slide;
}

// The timer measures unbroken time: a moment of movement, or losing the driver, starts the wait
// again.
void CarController::updateFlip(float dt) {
    const bool driven = status == VehicleStatus::PlayerDriving || status == VehicleStatus::AIDriving;
    Rigidbody& rb = *rt_.rigidbody;
    const bool resting = glm::length(rb.velocity()) < 1.0f && glm::length(rb.angularVelocity()) < 1.0f;
    if (!autoRight || !driven || !isFlipped() || !resting) {
        rt_.flipTimer = 0.0f;
        return;
    }
    rt_.flipTimer += dt;
    if (rt_.flipTimer >= rightingDelay)
        rightNow();
}

void CarController::rightNow() {
    Rigidbody* rb = rt_.rigidbody.get();
    if (!rb)
        return;
    Transform& t = transform();
    // Keeps the direction the car was facing, flattened to the ground, so that righting it does
    // not turn it round to a fixed heading.
    Vec3 heading = projectOnPlane(t.forward(), vec3::up);
    if (glm::length(heading) < 0.1f) // standing on its nose or tail
        heading = projectOnPlane(t.up(), vec3::up) * (t.forward().y > 0.0f ? 1.0f : -1.0f);
    // A heading of almost no length has no direction to look along, so the car then gets the
    // identity rotation.
    const Quat upright = glm::length(heading) > 1e-4f ? lookRotation(heading) : kIdentity;

    // Onto the ground below the car (not onto its own roof), a little above it.
    const Vec3 at = t.position();
    float groundY = at.y;
    // The ray starts 3 m above the car and is 10 m long, so it reaches 7 m below it. The loop
    // takes the first hit that is not this car and relies on the hits coming nearest first. With
    // no such hit the car's own height serves as the ground.
    for (const RaycastHit& h : Physics::raycastAll(at + vec3::up * 3.0f, -vec3::up, 10.0f,
                                                   kDefaultRaycastLayers, TriggerHandling::Ignore)) {
        if (h.rigidbody == rb)
            continue;
        groundY = h.point.y;
        break;
    }
    t.setPositionAndRotation({at.x, groundY + 0.4f, at.z}, upright);
    // Left-over speed or spin would carry over into the new pose and could tip the car again.
    rb->setVelocity(Vec3(0.0f));
    rb->setAngularVelocity(Vec3(0.0f));
    rt_.flipTimer = 0.0f;
}

void CarController::onCollisionEnter(const Collision& c) {
    Vec3 normal = c.contacts.empty() ? Vec3(0.0f) : c.contacts.front().normal;
    // Only the speed along the contact normal counts, so scraping along a wall at 20 m/s while
    // closing on it at 3 gives an impact of 3. Without a usable normal the whole relative speed is
    // taken.
    const float impact = glm::length(normal) > 0.5f ? std::abs(glm::dot(c.relativeVelocity, normal))
                                                    : glm::length(c.relativeVelocity);
    // Written as a negated comparison so that a NaN impact is dropped as well.
    if (!(impact >= crashMinSpeed))
        return;
    // The counter and the last impact are set before the event, so listeners already read the new
    // values.
    ++rt_.crashes;
    rt_.lastImpact = impact;
    crashed.invoke(impact);
}

KARVOSSA_REFLECT(CarController) {
    // These numbers must match the enum's values, and the names those that vehicleStatusName
    // returns.
    reflect::Enum<VehicleStatus>(
        "VehicleStatus", {{"Parked", 0}, {"EmptyEngineRunning", 1}, {"PlayerDriving", 2}, {"AIDriving", 3}});
    reflect::Enum<DriveWheels>("DriveWheels", {{"Front", 0}, {"Rear", 1}, {"All", 2}});
    reflect::Class<CarController>("CarController")
        .base<Behaviour>()
        .field("status", &CarController::status)
        .field("driveWheels", &CarController::driveWheels)
        .field("torqueCurve", &CarController::torqueCurve)
        .field("idleRpm", &CarController::idleRpm)
        .field("maxRpm", &CarController::maxRpm)
        .field("clutchRpm", &CarController::clutchRpm)
        .field("gearRatios", &CarController::gearRatios)
        .field("reverseRatio", &CarController::reverseRatio)
        .field("finalDrive", &CarController::finalDrive)
        .field("drivetrainEfficiency", &CarController::drivetrainEfficiency)
        .field("upshiftRpm", &CarController::upshiftRpm)
        .field("downshiftRpm", &CarController::downshiftRpm)
        .field("shiftTime", &CarController::shiftTime)
        .field("maxReverseSpeed", &CarController::maxReverseSpeed)
        .field("speedLimiter", &CarController::speedLimiter)
        .field("tractionLimit", &CarController::tractionLimit)
        .field("brakeForce", &CarController::brakeForce)
        .field("brakeBias", &CarController::brakeBias)
        .field("handbrakeForce", &CarController::handbrakeForce)
        .field("handbrakeGrip", &CarController::handbrakeGrip)
        .field("coastBrake", &CarController::coastBrake)
        .field("maxSteerAngle", &CarController::maxSteerAngle)
        .field("highSpeedSteerAngle", &CarController::highSpeedSteerAngle)
        .field("steerFadeSpeed", &CarController::steerFadeSpeed)
        .field("steerRate", &CarController::steerRate)
        .field("steerReturnRate", &CarController::steerReturnRate)
        .field("throttleRate", &CarController::throttleRate)
        .field("brakeRate", &CarController::brakeRate)
        .field("throttleReleaseRate", &CarController::throttleReleaseRate)
        .field("dragCoefficient", &CarController::dragCoefficient)
        .field("downforce", &CarController::downforce)
        .field("autoRight", &CarController::autoRight)
        .field("rightingDelay", &CarController::rightingDelay)
        .field("crashMinSpeed", &CarController::crashMinSpeed)
        .field("crashed", &CarController::crashed)
        .property("speed", &CarController::speed)
        .property("speedKmh", &CarController::speedKmh)
        .property("rpm", &CarController::rpm)
        .property("gear", &CarController::gear)
        .property("skid", &CarController::skid)
        .property("isFlipped", &CarController::isFlipped)
        .property("engineRunning", &CarController::engineRunning)
        .op("setStatus", &CarController::setStatus)
        .op("setThrottle", &CarController::setThrottle)
        .op("setSteer", &CarController::setSteer)
        .op("setHandbrake", &CarController::setHandbrake)
        .op("clearInputs", &CarController::clearInputs)
        .op("rightNow", &CarController::rightNow);
}

} // namespace engine
