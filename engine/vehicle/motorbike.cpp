#include "engine/vehicle/motorbike.h"

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_vehicle_body.h"
#include "engine/reflect/reflect.h"
#include "engine/vehicle/car_controller.h"

#include <cmath>

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
} // namespace

void Motorbike::awake() {
    rt_.car = gameObject().getComponent<CarController>();
    if (!rt_.car)
        Log::warning("Motorbike on " + gameObject().path() +
                     ": no CarController on its object; it cannot balance");
}

float Motorbike::lean() const {
    // The right axis dips below the horizon as the bike leans right.
    return std::asin(clamp(-transform().right().y, -1.0f, 1.0f)) * kRad2Deg;
}

void Motorbike::fixedUpdate() {
    CarController* car = rt_.car.get();
    Rigidbody* rb = car ? car->rigidbody() : nullptr;
    // A player seated by the get-in volume rides it as a rider does (the player is never the
    // bike's `rider`: throwing that one off removes it).
    const bool ridden = hasRider() || (car && car->status == VehicleStatus::PlayerDriving);
    if (!car || !car->isActiveAndEnabled() || !rb || !ridden || car->wheelsOnGround() == 0) {
        rt_.wantedLean = 0.0f;
        return;
    }
    const Transform& t = transform();
    const Vec3 forward = t.forward();
    // The lean that balances the turn: tan(lean) = speed × yaw rate / g.
    const float yawRate = glm::dot(rb->angularVelocity(), vec3::up);
    const float v = car->speed();
    const float balance = std::atan(v * yawRate / kGravity) * kRad2Deg;
    // A right turn (a positive yaw rate: +Z turns towards +X) leans right.
    rt_.wantedLean = clamp(balance, -maxLean, maxLean);
    // The ground holds the bike up at its tyres: leaning, that support tips it over. The
    // rider's balance takes that away, so what is left is a lean that follows the wanted one.
    const Vec3 com = t.transformPoint(rb->centerOfMass());
    Vec3 tipping(0.0f);
    int grounded = 0;
    if (const WheelVehicleBody* wheels = car->wheelBody())
        for (int i = 0; i < wheels->wheelCount(); ++i)
            if (const WheelState s = wheels->wheelState(i); s.inContact) {
                tipping += glm::cross(s.contactPoint - com, vec3::up);
                ++grounded;
            }
    if (grounded > 0)
        rb->addTorque(-forward * (glm::dot(tipping, forward) * rb->mass() * kGravity / float(grounded)));
    const float error = (rt_.wantedLean - lean()) / kRad2Deg;
    const float rollRate = glm::dot(rb->angularVelocity(), forward);
    // Leaning right is a negative turn about forward.
    const float accel = -balanceStiffness * error - balanceDamping * rollRate;
    rb->addTorque(forward * accel, ForceMode::Acceleration);
}

bool Motorbike::dismountRider() {
    GameObject* r = rider.get();
    if (!r)
        return false;
    CarController* car = rt_.car.get();
    Rigidbody* bikeBody = car ? car->rigidbody() : gameObject().getComponent<Rigidbody>();
    const Vec3 bikeVelocity = bikeBody ? bikeBody->velocity() : Vec3(0.0f);
    const Transform& t = transform();
    Engine& engine = gameObject().engine();
    const float side = engine.random().value() < 0.5f ? -1.0f : 1.0f;

    // Off the bike and clear of its body before anything of the rider collides.
    r->setParent(nullptr, true);
    Transform& rt = r->transform();
    rt.setPosition(rt.position() + t.up() * 0.5f + t.right() * (side * 0.6f));
    Rigidbody* body = r->getComponent<Rigidbody>();
    if (!body) {
        body = &r->addComponent<Rigidbody>();
        body->setMass(riderMass);
    }
    const Vec3 fling = bikeVelocity + t.up() * throwSpeed + t.right() * (side * throwSpeed * 0.5f);
    for (Rigidbody* b : r->getComponentsInChildren<Rigidbody>(true)) {
        b->setIsKinematic(false);
        b->setVelocity(fling);
        b->setAngularVelocity(engine.random().insideUnitSphere() * 4.0f);
    }
    for (Collider* c : r->getComponentsInChildren<Collider>(true))
        c->setEnabled(true);
    engine.destroy(r, riderLifetime);
    rider = nullptr;
    // The rider kicks the bike the other way as they go: it tips over.
    if (bikeBody)
        bikeBody->addTorque(t.forward() * (side * 1.2f), ForceMode::VelocityChange);

    AudioSource* voice = soundSource ? soundSource.get() : gameObject().getComponent<AudioSource>();
    if (voice && voice->isActiveAndEnabled() && !riderSounds.empty()) {
        const int pick = engine.random().range(0, static_cast<int>(riderSounds.size()));
        voice->playOneShot(riderSounds[static_cast<std::size_t>(pick)]);
    }
    if (car) {
        car->clearInputs();
        car->setStatus(VehicleStatus::EmptyEngineRunning);
    }
    riderThrown.invoke();
    return true;
}

KARVOSSA_REFLECT(Motorbike) {
    reflect::Class<Motorbike>("Motorbike")
        .base<Behaviour>()
        .field("rider", &Motorbike::rider)
        .field("maxLean", &Motorbike::maxLean)
        .field("balanceStiffness", &Motorbike::balanceStiffness)
        .field("balanceDamping", &Motorbike::balanceDamping)
        .field("riderLifetime", &Motorbike::riderLifetime)
        .field("riderMass", &Motorbike::riderMass)
        .field("throwSpeed", &Motorbike::throwSpeed)
        .field("soundSource", &Motorbike::soundSource)
        .field("riderSounds", &Motorbike::riderSounds)
        .field("riderThrown", &Motorbike::riderThrown)
        .property("hasRider", &Motorbike::hasRider)
        .property("lean", &Motorbike::lean)
        .op("throwRider", &Motorbike::throwRider);
}

} // namespace engine
