/*
 * Keeps one vehicle in the physics world in step with the wheels and the chassis body of a game
 * object. onEnable() registers with the PhysicsSystem, and refresh() makes the vehicle, or remakes
 * it once the body or the number of wheels differs from what it was made with. The per-wheel
 * setters store each value here before passing it to a live vehicle, so refresh() can replay the
 * inputs on a new one. The reading methods and placeVisuals() go by isReady(): before that they
 * give default values or do nothing.
 */
#include "engine/physics/wheel_vehicle_body.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"

#include <algorithm>

namespace engine {

WheelVehicleBody::~WheelVehicleBody() {
    // drop() empties vehicle_, so a vehicle already destroyed in onDisable() or onDestroy() is not
    // destroyed a second time here. system_ is null if onEnable() never ran.
    if (system_ && vehicle_)
        system_->world().destroyVehicle(vehicle_);
}

// Besides the base, just the authored wheels are copied. vehicle_ stays with its own object, since
// two objects holding one id would both destroy it; the stored inputs stay too.
WheelVehicleBody& WheelVehicleBody::operator=(const WheelVehicleBody& other) {
    Behaviour::operator=(other);
    wheels = other.wheels;
    return *this;
}

void WheelVehicleBody::onEnable() {
    system_ = &gameObject().engine().subsystem<PhysicsSystem>();
    system_->add(*this);
    // The chassis body may not exist yet. refresh() then leaves madeWith_ empty, and a later call
    // that finds a body makes the vehicle.
    refresh();
}

void WheelVehicleBody::onDisable() {
    if (!system_)
        return;
    system_->remove(*this);
    // The stored engine, brake, steering and grip values survive, as does system_, so enabling
    // again brings the wheels back with the same inputs.
    drop();
}

void WheelVehicleBody::onDestroy() {
    if (system_)
        drop();
}

void WheelVehicleBody::rebuild() {
    // A live body now differs from the empty madeWith_, which gets refresh() past its early
    // return. Until then the old vehicle keeps running, and a body that was refused gets another
    // try.
    madeWith_ = {};
}

void WheelVehicleBody::drop() {
    if (vehicle_)
        system_->world().destroyVehicle(vehicle_);
    vehicle_ = {};
    madeWith_ = {};
}

bool WheelVehicleBody::isReady() const {
    return system_ && system_->world().isValid(vehicle_);
}

void WheelVehicleBody::refresh() {
    if (!system_)
        return;
    PhysicsWorld& w = system_->world();
    const Rigidbody* rb = gameObject().getComponent<Rigidbody>();
    const BodyId body = rb ? rb->body() : BodyId{};
    const bool sameWheels = w.wheelCount(vehicle_) == static_cast<int>(wheels.size());
    // Nothing to do for the same body if there is none, if its vehicle is valid with the right
    // wheel count, or if the world already refused it. Without refused_, a refused body would be
    // tried again at every call.
    if (body == madeWith_ && (!body || (w.isValid(vehicle_) && sameWheels) || refused_))
        return;
    if (vehicle_)
        w.destroyVehicle(vehicle_);
    vehicle_ = {};
    // Recorded before the outcome is known, so that a refusal is remembered for this very body.
    madeWith_ = body;
    if (!body)
        return;
    vehicle_ = w.createVehicle(body);
    refused_ = !vehicle_;
    if (!vehicle_)
        return;
    const Vec3 scale = transform().lossyScale();
    for (const VehicleWheel& wheel : wheels) {
        WheelDesc d;
        // The connection point is in the chassis object's frame, so it takes the object's scale: x
        // = 1 under a scale of 2 becomes 2. Radius and suspension lengths are passed on as
        // authored.
        d.connectionPoint = wheel.connectionPoint * scale;
        d.radius = wheel.radius;
        d.suspensionRestLength = wheel.suspensionRestLength;
        d.maxSuspensionTravel = wheel.maxSuspensionTravel;
        d.suspensionStiffness = wheel.suspensionStiffness;
        d.dampingCompression = wheel.dampingCompression;
        d.dampingRelaxation = wheel.dampingRelaxation;
        d.frictionSlip = wheel.frictionSlip;
        d.rollInfluence = wheel.rollInfluence;
        d.isFront = wheel.isFront;
        // A refused wheel (logged) keeps its index with a wheel that does nothing, so the
        // indices still match `wheels`.
        if (w.addWheel(vehicle_, d) < 0) {
            WheelDesc inert;
            inert.radius = 0.01f;
            inert.suspensionRestLength = 0.0f;
            inert.suspensionStiffness = 0.0f;
            inert.frictionSlip = 0.0f;
            w.addWheel(vehicle_, inert);
        }
    }
    // Inputs set before the vehicle existed are kept; wheels without one start at zero, and at -1
    // for grip, which leaves the authored value in force.
    engine_.resize(wheels.size(), 0.0f);
    brake_.resize(wheels.size(), 0.0f);
    steering_.resize(wheels.size(), 0.0f);
    grip_.resize(wheels.size(), -1.0f);
    // Replays the stored inputs, as the new vehicle knows nothing of what was set on the one
    // before it.
    for (int i = 0; i < w.wheelCount(vehicle_); ++i) {
        const auto k = static_cast<std::size_t>(i);
        w.setEngineForce(vehicle_, i, engine_[k]);
        w.setBrake(vehicle_, i, brake_[k]);
        w.setSteering(vehicle_, i, steering_[k]);
        if (grip_[k] >= 0.0f)
            w.setFrictionSlip(vehicle_, i, grip_[k]);
    }
}

namespace {

// Checks against the authored wheels, not the vehicle's, so inputs can be set before the vehicle
// is made. The path is asked for only when attached, as the warning needs a game object for it.
bool wheelIndexOk(const WheelVehicleBody& v, int wheel, const char* what) {
    if (wheel >= 0 && wheel < v.wheelCount())
        return true;
    Log::warning(std::string("physics: vehicle '") +
                 (v.attached() ? v.gameObject().path() : std::string("(detached)")) + "': no wheel " +
                 std::to_string(wheel) + " for the " + what);
    return false;
}

} // namespace

void WheelVehicleBody::setEngineForce(int wheel, float newtons) {
    if (!wheelIndexOk(*this, wheel, "engine force"))
        return;
    engine_.resize(wheels.size(), 0.0f);
    engine_[static_cast<std::size_t>(wheel)] = newtons;
    // `wheels` may have grown since the vehicle was made. The value for such a wheel waits in
    // engine_ until refresh() remakes the vehicle.
    if (isReady() && wheel < system_->world().wheelCount(vehicle_))
        system_->world().setEngineForce(vehicle_, wheel, newtons);
}

void WheelVehicleBody::setBrake(int wheel, float newtons) {
    if (!wheelIndexOk(*this, wheel, "brake"))
        return;
    brake_.resize(wheels.size(), 0.0f);
    brake_[static_cast<std::size_t>(wheel)] = newtons;
    if (isReady() && wheel < system_->world().wheelCount(vehicle_))
        system_->world().setBrake(vehicle_, wheel, newtons);
}

void WheelVehicleBody::setSteering(int wheel, float degrees) {
    if (!wheelIndexOk(*this, wheel, "steering"))
        return;
    steering_.resize(wheels.size(), 0.0f);
    steering_[static_cast<std::size_t>(wheel)] = degrees;
    if (isReady() && wheel < system_->world().wheelCount(vehicle_))
        system_->world().setSteering(vehicle_, wheel, degrees);
}

void WheelVehicleBody::setFrictionSlip(int wheel, float frictionSlip) {
    if (!wheelIndexOk(*this, wheel, "friction slip"))
        return;
    const auto k = static_cast<std::size_t>(wheel);
    grip_.resize(wheels.size(), -1.0f);
    // Negative grip becomes 0, since below zero means "as authored" here. A NaN or infinite value
    // is thus the way to undo an override: it stores -1, and the wheel's own frictionSlip is sent
    // again.
    grip_[k] = isFinite(frictionSlip) ? std::max(0.0f, frictionSlip) : -1.0f;
    if (isReady() && wheel < system_->world().wheelCount(vehicle_))
        system_->world().setFrictionSlip(vehicle_, wheel,
                                         grip_[k] >= 0.0f ? grip_[k] : wheels[k].frictionSlip);
}

WheelState WheelVehicleBody::wheelState(int wheel) const {
    // Before the vehicle exists, or for a wheel added since (it comes at the next step).
    return isReady() ? system_->world().wheelState(vehicle_, wheel) : WheelState{};
}

float WheelVehicleBody::forwardSpeed() const {
    return isReady() ? system_->world().forwardSpeed(vehicle_) : 0.0f;
}

void WheelVehicleBody::placeVisuals() {
    if (!isReady())
        return;
    // `wheels` and the vehicle can differ in length until the next refresh(), so the loop stops at
    // the shorter of the two.
    const auto made = static_cast<std::size_t>(system_->world().wheelCount(vehicle_));
    for (std::size_t i = 0; i < wheels.size() && i < made; ++i) {
        Transform* visual = wheels[i].visual.get();
        if (!visual)
            continue;
        const WheelState s = system_->world().wheelState(vehicle_, static_cast<int>(i));
        visual->setPositionAndRotation(s.pose.position, s.pose.rotation);
    }
}

KARVOSSA_REFLECT(WheelVehicleBody) {
    reflect::Record<VehicleWheel>("VehicleWheel")
        .field("connectionPoint", &VehicleWheel::connectionPoint)
        .field("radius", &VehicleWheel::radius)
        .field("suspensionRestLength", &VehicleWheel::suspensionRestLength)
        .field("maxSuspensionTravel", &VehicleWheel::maxSuspensionTravel)
        .field("suspensionStiffness", &VehicleWheel::suspensionStiffness)
        .field("dampingCompression", &VehicleWheel::dampingCompression)
        .field("dampingRelaxation", &VehicleWheel::dampingRelaxation)
        .field("frictionSlip", &VehicleWheel::frictionSlip)
        .field("rollInfluence", &VehicleWheel::rollInfluence)
        .field("isFront", &VehicleWheel::isFront)
        .field("visual", &VehicleWheel::visual);
    reflect::Class<WheelVehicleBody>("WheelVehicleBody")
        .base<Behaviour>()
        .field("wheels", &WheelVehicleBody::wheels)
        .property("forwardSpeed", &WheelVehicleBody::forwardSpeed)
        .op("Rebuild", &WheelVehicleBody::rebuild);
}

} // namespace engine
