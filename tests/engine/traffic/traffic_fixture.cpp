/*
 * Builds small worlds in which single traffic rules can be tried out: a lane graph made by hand,
 * flat ground, and cars, people and walls placed on it. A graph from straightRoad or junction goes
 * into Road, whose constructor hands it to the traffic system; after that cars can be placed by
 * lane and distance, since their position is read from the system's tracks. Time passes when
 * runUntil steps the world. Lane ids are indices into the graph's list, and the builders and the
 * lookups rely on that.
 */
#include "tests/engine/traffic/traffic_fixture.h"

#include "engine/audio/audio_source.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/transform.h"
#include "engine/loaders/loaders.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_vehicle_body.h"
#include "engine/render/render_shape.h"
#include "engine/scene/instantiate.h"
#include "engine/traffic/ai_cleanup.h"
#include "engine/traffic/traffic_driver.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/ai_driver.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/chase_camera.h"
#include "engine/vehicle/get_in_trigger.h"
#include "engine/vehicle/motorbike.h"
#include "engine/vehicle/vehicle_audio.h"
#include "engine/vehicle/vehicle_driver_input.h"
#include "engine/vehicle/vehicle_paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

using namespace engine;

// Every type the vehicle templates name, so that their registrations are linked in.
extern const std::type_info* const kTrafficTemplateTypes[];
// A const array at namespace scope is normally local to its file; the extern declaration before it
// gives it external linkage, so it is kept though nothing here reads it.
const std::type_info* const kTrafficTemplateTypes[] = {
    &typeid(Rigidbody),     &typeid(BoxCollider),   &typeid(CapsuleCollider),   &typeid(WheelVehicleBody),
    &typeid(CarController), &typeid(AudioSource),   &typeid(VehicleAudio),      &typeid(VehiclePaint),
    &typeid(GetInTrigger),  &typeid(VirtualCamera), &typeid(ChaseCamera),       &typeid(RenderShape),
    &typeid(Motorbike),     &typeid(AIDriver),      &typeid(VehicleDriverInput), &typeid(TrafficDriver),
    &typeid(AICleanup)};

namespace traffic_test {

namespace {

// The id is the index that the lane will have in the list, so the lane must be appended before
// another one is made.
Lane streetLane(LaneGraph& g, Vec3 a, Vec3 b, float limit) {
    Lane l;
    l.id = static_cast<int>(g.lanes.size());
    l.kind = LaneKind::Street;
    l.centre = {a, b};
    l.speedLimit = limit;
    return l;
}

// The y of a plan vector becomes the world's z.
Vec3 ground(Vec2 p) {
    return {p.x, 0.0f, p.y};
}

} // namespace

LaneGraph straightRoad(float length, float speedLimit, int lanesAfter) {
    LaneGraph g;
    g.lanes.push_back(streetLane(g, {0, 0, 0}, {0, 0, length}, speedLimit));
    for (int i = 0; i < lanesAfter; ++i) {
        // A straight "turn" through a junction onto the next stretch.
        const float z = length * static_cast<float>(i + 1);
        Lane t;
        t.id = static_cast<int>(g.lanes.size());
        t.kind = LaneKind::Turn;
        t.centre = {{0, 0, z}, {0, 0, z + 10.0f}};
        t.speedLimit = speedLimit;
        t.intersection = -1;
        // back() is still the street before the turn, so it is linked before the turn is appended.
        // The turn in turn names the id of the street that the last line of the loop adds: street
        // 0, turn 1, street 2.
        g.lanes.back().next = {t.id};
        t.next = {t.id + 1};
        g.lanes.push_back(t);
        g.lanes.push_back(streetLane(g, {0, 0, z + 10.0f}, {0, 0, z + 10.0f + length}, speedLimit));
    }
    return g;
}

// Finds a turn by where it leads, since the ids depend on the order of building. Gives -1 when the
// lane in is unknown or no turn leads there, as from an arm back to itself.
int Junction::turn(int from, int to) const {
    const Lane* l = graph.lane(in[from]);
    if (!l)
        return -1;
    for (int t : l->next)
        if (const Lane* turnLane = graph.lane(t); turnLane && !turnLane->next.empty() && turnLane->next[0] == out[to])
            return t;
    return -1;
}

Junction junction(const StopRule rules[4], float armLength, float stop, float speedLimit) {
    Junction j;
    LaneGraph& g = j.graph;
    const Vec2 dirs[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    constexpr float kOffset = 1.75f;
    g.intersections.push_back({});
    Intersection& x = g.intersections[0];
    x.position = {0, 0, 0};
    bool lights = false;
    for (int i = 0; i < 4; ++i) {
        const Vec2 d = dirs[i];
        // Traffic keeps to the right. On arm 2, at -z, one drives in along (0, 1), whose right is
        // (1, 0), so the lane in lies at x = 1.75 and the lane out at x = -1.75.
        const Vec2 travelIn = -d, rightIn(travelIn.y, -travelIn.x);
        Lane in = streetLane(g, ground(d * (stop + armLength) + rightIn * kOffset), ground(d * stop + rightIn * kOffset),
                             speedLimit);
        in.rule = rules[i];
        in.intersection = 0;
        // Arms 0 and 2 share phase 1, arms 1 and 3 phase 0, so opposite arms have green together.
        in.phase = (i % 2 == 0) ? 1 : 0;
        lights = lights || rules[i] == StopRule::Lights;
        j.in[i] = in.id;
        g.lanes.push_back(in);
        x.incoming.push_back(in.id);
        const Vec2 rightOut(d.y, -d.x);
        Lane out = streetLane(g, ground(d * stop + rightOut * kOffset), ground(d * (stop + armLength) + rightOut * kOffset),
                              speedLimit);
        j.out[i] = out.id;
        g.lanes.push_back(out);
    }
    // One arm with lights is enough to put the whole junction under lights with two phases.
    x.control = lights ? StopRule::Lights : StopRule::Stop;
    x.phases = lights ? 2 : 1;
    for (int i = 0; i < 4; ++i)
        for (int o = 0; o < 4; ++o) {
            if (o == i)
                continue;
            const Lane from = g.lanes[static_cast<std::size_t>(j.in[i])];
            const Lane to = g.lanes[static_cast<std::size_t>(j.out[o])];
            const Vec2 a(from.centre.back().x, from.centre.back().z), b(to.centre.front().x, to.centre.front().z);
            const Vec2 u = -dirs[i], v = dirs[o];
            // The cross product of the directions in and out gives the side. Coming from arm 2, u
            // = (0, 1): towards arm 3, v = (-1, 0) gives 1, a left turn; towards arm 1, v = (1, 0)
            // gives -1, a right turn; towards arm 0 it is 0, straight on.
            const float den = u.x * v.y - u.y * v.x;
            Lane t;
            t.id = static_cast<int>(g.lanes.size());
            t.kind = LaneKind::Turn;
            t.intersection = 0;
            t.turn = std::abs(den) < 1e-3f ? LaneTurn::Straight : (den > 0.0f ? LaneTurn::Left : LaneTurn::Right);
            t.speedLimit = t.turn == LaneTurn::Straight ? speedLimit : 5.5f;
            t.next = {to.id};
            if (t.turn == LaneTurn::Straight) {
                t.centre = {ground(a), ground(b)};
            } else {
                // Round the corner where the two lines meet.
                const float along = ((b.x - a.x) * v.y - (b.y - a.y) * v.x) / den;
                const Vec2 corner = a + u * along;
                // Nine points of a quadratic Bezier curve: k = 0 gives a and k = 8 gives b, so the
                // turn joins both lanes without a gap and in their directions.
                for (int k = 0; k <= 8; ++k) {
                    const float s = static_cast<float>(k) / 8.0f;
                    t.centre.push_back(ground((1 - s) * (1 - s) * a + 2 * (1 - s) * s * corner + s * s * b));
                }
            }
            // Added to the lane in the graph, because from is a copy.
            g.lanes[static_cast<std::size_t>(j.in[i])].next.push_back(t.id);
            g.lanes.push_back(t);
        }
    return j;
}

Road::Road(LaneGraph graph) : world(1.0f / 50.0f), traffic(world->subsystem<TrafficSystem>()) {
    registerEngineAssetLoaders();
    GameObject& g = world.create("Ground");
    g.layer = 10;
    // The box is 1 m thick, so this puts its top at y = 0, the height of the lanes.
    g.transform().setPosition({0.0f, -0.5f, 0.0f});
    g.addComponent<BoxCollider>().setSize({2000.0f, 1.0f, 2000.0f});
    traffic.setLaneGraph(std::move(graph));
}

GameObject* Road::car(int lane, float along, const std::string& name) {
    const LaneProjection at = traffic.tracks().pointAt(lane, along);
    // Set down 5 cm above the lane and facing along it.
    GameObject* c = instantiate(TemplateRef{"vehicles/" + name, {}}, at.point + Vec3(0.0f, 0.05f, 0.0f),
                                lookRotation(at.direction));
    EXPECT_NE(c, nullptr) << name;
    if (!c)
        return nullptr;
    c->addComponent<AIDriver>();
    auto& d = c->addComponent<TrafficDriver>();
    // Set right after the component is added and before the world steps again, so that the driver
    // begins on the lane where the car was put.
    d.startLane = lane;
    d.startDistance = along;
    c->addComponent<AICleanup>(TrafficKind::Vehicle);
    return c;
}

TrafficDriver& Road::driver(GameObject& car) {
    return *car.getComponent<TrafficDriver>();
}

// Gets neither a driver nor a clean-up component, so it is an obstacle that does not count as
// traffic.
GameObject* Road::parked(const std::string& name, Vec3 at, float yaw) {
    GameObject* c = instantiate(TemplateRef{"vehicles/" + name, {}}, at + Vec3(0.0f, 0.05f, 0.0f), euler(0, yaw, 0));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

GameObject& Road::person(Vec3 at, bool player) {
    GameObject& p = world.create(player ? "Player" : "Walker");
    p.layer = player ? 8 : 14;
    if (player)
        p.tag = "Player";
    p.transform().setPosition(at);
    auto& capsule = p.addComponent<CapsuleCollider>();
    capsule.setRadius(0.3f);
    capsule.setHeight(1.8f);
    capsule.setCenter({0.0f, 0.9f, 0.0f});
    auto& body = p.addComponent<Rigidbody>();
    body.setMass(70.0f);
    // Keeps the capsule from tipping over when it is pushed.
    body.setConstraints(Freeze::Rotation);
    if (!player)
        p.addComponent<AICleanup>(TrafficKind::Pedestrian);
    return p;
}

// The center is the middle of the box: to stand on the ground, its y must be half the height.
GameObject& Road::wall(Vec3 center, Vec3 size) {
    GameObject& w = world.create("Wall");
    w.transform().setPosition(center);
    w.addComponent<BoxCollider>().setSize(size);
    return w;
}

float Road::runUntil(float seconds, const std::function<bool()>& done) {
    // The half rounds to the nearest step, so that 0.1 s gives 5 steps even if the product falls
    // just short.
    const int steps = static_cast<int>(seconds * 50.0f + 0.5f);
    for (int i = 0; i < steps; ++i) {
        // The condition is asked after the step, so success on the first step gives 0.02 s and
        // never 0; a caller can tell it from the -1 of a timeout by its sign.
        world.stepFixed(1);
        if (done())
            return static_cast<float>(i + 1) / 50.0f;
    }
    return -1.0f;
}

float flat(Vec3 a, Vec3 b) {
    // Heights are ignored, so a car's origin above the road does not add to the distance.
    return std::hypot(a.x - b.x, a.z - b.z);
}

} // namespace traffic_test
