// A physics world with a captured log and short ways to make bodies and shapes.
#pragma once

#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace physics_test {

using namespace engine;

// Each TEST_F on this class gets a new world and an empty log. The shape helpers fill in
// descriptions, and the others pass them to the world and return the id it hands back.
class WorldTest : public ::testing::Test {
protected:
    WorldTest() {
        // The view is copied into a string here, so a line can still be read after the call has
        // returned.
        world.setLogSink([this](std::string_view line) { logs.emplace_back(line); });
    }

    // The size is the full extent along each axis, while overlapBox takes half extents.
    static ShapeDesc box(Vec3 size, int layer = 0, bool trigger = false) {
        ShapeDesc d;
        d.type = ShapeType::Box;
        d.size = size;
        d.layer = layer;
        d.isTrigger = trigger;
        return d;
    }
    static ShapeDesc sphere(float radius, int layer = 0, bool trigger = false) {
        ShapeDesc d;
        d.type = ShapeType::Sphere;
        d.radius = radius;
        d.layer = layer;
        d.isTrigger = trigger;
        return d;
    }
    // The height counts both caps: radius 0.5 with height 3 reaches 1.5 from the centre.
    static ShapeDesc capsule(float radius, float height, CapsuleDirection dir = CapsuleDirection::Y) {
        ShapeDesc d;
        d.type = ShapeType::Capsule;
        d.radius = radius;
        d.height = height;
        d.direction = dir;
        return d;
    }
    static RigidTransform at(Vec3 p, Quat q = Quat(1, 0, 0, 0)) { return {p, q}; }

    ShapeId staticShape(const ShapeDesc& d, Vec3 p, Quat q = Quat(1, 0, 0, 0)) {
        return world.createStaticShape(d, at(p, q));
    }
    // A flat ground slab whose top is at y = 0.
    ShapeId ground(int layer = 0) { return staticShape(box({200, 1, 200}, layer), {0, -0.5f, 0}); }

    BodyId body(Vec3 p, float mass = 1.0f, bool kinematic = false) {
        BodyDesc d;
        d.name = "body";
        d.pose.position = p;
        d.mass = mass;
        d.isKinematic = kinematic;
        return world.createBody(d);
    }
    ShapeId attach(BodyId b, const ShapeDesc& d, Vec3 local = Vec3{0.0f}) {
        return world.createShape(d, b, at(local));
    }
    // At the default dt, 50 steps make one second.
    void steps(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i)
            world.step(dt);
    }
    // Empties the world's queue, so a second call returns just the events queued since.
    std::vector<ContactEvent> drain() {
        std::vector<ContactEvent> out;
        while (auto e = world.popEvent())
            out.push_back(*e);
        return out;
    }
    // Searches the lines kept since the start or the last logs.clear(). Clear first if an earlier
    // call may have logged the same text.
    bool logged(const std::string& text) const {
        for (const auto& l : logs)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    PhysicsWorld world;
    std::vector<std::string> logs;
};

} // namespace physics_test
