// Costs of the physics world on a city-sized scene: 2,000 static boxes on a ground slab
// (a 45 x 45 grid of blocks) with 200 dynamic bodies tumbling among them.
// Goals: a step <= 2 ms, 10,000 ray casts <= 5 ms, 1,000 sphere overlaps <= 2 ms.
// The last figure is the same step through the engine: components, transform syncing and
// callbacks on top of the world's own step.
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

using namespace engine;

namespace {

struct City {
    PhysicsWorld world;
    std::vector<BodyId> bodies;
    std::mt19937 rng{7};

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    City() {
        world.setLogSink([](std::string_view) {});
        ShapeDesc slab;
        slab.size = {500, 1, 500};
        world.createStaticShape(slab, {{0, -0.5f, 0}, Quat(1, 0, 0, 0)});
        int made = 0;
        for (int gx = 0; gx < 45 && made < 2000; ++gx)
            for (int gz = 0; gz < 45 && made < 2000; ++gz, ++made) {
                ShapeDesc block;
                const float h = uniform(3, 20);
                block.size = {uniform(2, 7), h, uniform(2, 7)};
                const Vec3 at{(gx - 22) * 9.0f, h * 0.5f, (gz - 22) * 9.0f};
                world.createStaticShape(block, {at, angleAxis(uniform(-10, 10), vec3::up)});
            }
        for (int i = 0; i < 200; ++i) {
            BodyDesc d;
            d.pose.position = {uniform(-150, 150), uniform(22, 40), uniform(-150, 150)};
            d.mass = uniform(1, 50);
            const BodyId b = world.createBody(d);
            ShapeDesc s;
            if (i % 3 == 0) {
                s.type = ShapeType::Sphere;
                s.radius = uniform(0.3f, 1.0f);
            } else if (i % 3 == 1) {
                s.type = ShapeType::Capsule;
                s.radius = 0.3f;
                s.height = 1.8f;
            } else {
                s.size = {uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2)};
            }
            world.createShape(s, b, {});
            world.setVelocity(b, {uniform(-5, 5), 0, uniform(-5, 5)});
            bodies.push_back(b);
        }
        // Let the bodies fall into the streets and start hitting things.
        for (int i = 0; i < 100; ++i)
            world.step(0.02f);
        for (BodyId b : bodies)
            world.setVelocity(b, {uniform(-8, 8), uniform(0, 4), uniform(-8, 8)});
    }
};

City& city() {
    static City c;
    return c;
}

void StepWith200DynamicBodiesOver2000StaticBoxes(benchmark::State& state) {
    City& c = city();
    int n = 0;
    for (auto _ : state) {
        c.world.step(0.02f);
        while (c.world.popEvent()) {
        }
        // Keep them moving: every second, throw them around again.
        if (++n % 50 == 0)
            for (BodyId b : c.bodies)
                c.world.setVelocity(b, {c.uniform(-8, 8), c.uniform(0, 4), c.uniform(-8, 8)});
    }
}
BENCHMARK(StepWith200DynamicBodiesOver2000StaticBoxes)->Unit(benchmark::kMillisecond);

void TenThousandRayCasts(benchmark::State& state) {
    City& c = city();
    struct Ray {
        Vec3 o, d;
    };
    std::vector<Ray> rays;
    for (int i = 0; i < 10000; ++i) {
        const float a = c.uniform(0, 6.2831853f);
        rays.push_back({{c.uniform(-200, 200), 1.5f, c.uniform(-200, 200)},
                        glm::normalize(Vec3{std::sin(a), c.uniform(-0.2f, 0.05f), std::cos(a)})});
    }
    std::size_t hits = 0;
    for (auto _ : state)
        for (const Ray& r : rays)
            hits += c.world.raycast(r.o, r.d, 50.0f, kAllLayers, TriggerHandling::Ignore).has_value();
    state.counters["hit share"] = double(hits) / double(rays.size() * state.iterations());
}
BENCHMARK(TenThousandRayCasts)->Unit(benchmark::kMillisecond);

void ThousandSphereOverlaps(benchmark::State& state) {
    City& c = city();
    std::vector<Vec3> centres;
    for (int i = 0; i < 1000; ++i)
        centres.push_back({c.uniform(-200, 200), c.uniform(0, 3), c.uniform(-200, 200)});
    std::vector<ShapeId> found;
    std::size_t total = 0;
    for (auto _ : state)
        for (const Vec3& p : centres) {
            c.world.overlapSphere(p, 3.0f, kAllLayers, TriggerHandling::Default, found);
            total += found.size();
        }
    state.counters["shapes per query"] = double(total) / double(centres.size() * state.iterations());
}
BENCHMARK(ThousandSphereOverlaps)->Unit(benchmark::kMillisecond);

// The same town as scene objects: colliders on still objects, bodies with their colliders.
void FixedStepOfTheTownThroughTheEngine(benchmark::State& state) {
    EngineConfig config;
    config.paths = Paths::resolve((std::filesystem::temp_directory_path() / "karvossa-bench").string(), {});
    config.loadPrefs = false;
    Engine engine(config);
    std::mt19937 rng{7};
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    GameObject& slab = engine.createObject("Ground");
    slab.transform().setPosition({0, -0.5f, 0});
    slab.addComponent<BoxCollider>().setSize({500, 1, 500});
    for (int i = 0; i < 2000; ++i) {
        GameObject& block = engine.createObject("Block");
        const float h = uniform(3, 20);
        block.transform().setPosition({(i / 45 - 22) * 9.0f, h * 0.5f, (i % 45 - 22) * 9.0f});
        block.addComponent<BoxCollider>().setSize({uniform(2, 7), h, uniform(2, 7)});
    }
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 200; ++i) {
        GameObject& g = engine.createObject("Body");
        g.transform().setPosition({uniform(-150, 150), uniform(22, 40), uniform(-150, 150)});
        Rigidbody& rb = g.addComponent<Rigidbody>();
        rb.setMass(uniform(1, 50));
        g.addComponent<SphereCollider>().setRadius(uniform(0.3f, 1.0f));
        bodies.push_back(&rb);
    }
    for (int i = 0; i < 100; ++i)
        engine.frame(0.02f);
    int n = 0;
    for (auto _ : state) {
        engine.frame(0.02f); // one fixed step a frame
        if (++n % 50 == 0)
            for (Rigidbody* b : bodies)
                b->setVelocity({uniform(-8, 8), uniform(0, 4), uniform(-8, 8)});
    }
}
BENCHMARK(FixedStepOfTheTownThroughTheEngine)->Unit(benchmark::kMillisecond);

} // namespace
