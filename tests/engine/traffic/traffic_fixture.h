// Small roads for the traffic kit's tests: a flat yard whose lanes are set on the traffic system
// (a straight road, a four-way junction with a rule per arm), traffic cars on the real vehicle
// templates, and people standing in for pedestrians and the player.
#pragma once

#include "engine/city/lane_graph.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "tests/support/test_world.h"

#include <functional>
#include <string>

namespace engine {
class TrafficDriver;
class TrafficSystem;
} // namespace engine

namespace traffic_test {

// One lane along +z from the origin.
engine::LaneGraph straightRoad(float length, float speedLimit, int lanesAfter = 0);

// A four-way junction at the origin: each arm (0 north, 1 east, 2 south, 3 west) has a lane in and
// a lane out, `armLength` metres long, ending `stop` metres from the centre; the lanes in turn
// straight on, left and right. The rule of arm i is rules[i]; with lights, the north-south arms
// have phase 1 and the east-west ones phase 0 (green first).
struct Junction {
    engine::LaneGraph graph;
    int in[4] = {-1, -1, -1, -1};
    int out[4] = {-1, -1, -1, -1};
    // The turn lane from arm `from` to arm `to`.
    int turn(int from, int to) const;
};
Junction junction(const engine::StopRule rules[4], float armLength = 80.0f, float stop = 9.0f,
                  float speedLimit = 11.0f);

struct Road {
    engine::testing::TestWorld world;
    engine::TrafficSystem& traffic;

    explicit Road(engine::LaneGraph graph);
    // A traffic car (template vehicles/NAME) on a lane, `along` metres from its start.
    engine::GameObject* car(int lane, float along, const std::string& name = "hatchback");
    engine::TrafficDriver& driver(engine::GameObject& car);
    // A parked copy of a vehicle template, nobody's.
    engine::GameObject* parked(const std::string& name, engine::Vec3 at, float yaw);
    // Someone standing: a pedestrian of the kit, or (player) the object tagged "Player".
    engine::GameObject& person(engine::Vec3 at, bool player = false);
    // A static box on the Default layer.
    engine::GameObject& wall(engine::Vec3 center, engine::Vec3 size);
    // Steps physics steps until done() or the seconds pass; the seconds it took, or -1.
    float runUntil(float seconds, const std::function<bool()>& done);
};

// Distance along the ground.
float flat(engine::Vec3 a, engine::Vec3 b);

} // namespace traffic_test
