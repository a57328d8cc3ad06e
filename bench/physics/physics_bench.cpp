// Costs of the physics world on a city-sized scene: 2,000 static boxes on a ground slab
// (a 45 x 45 grid of blocks) with 200 dynamic bodies tumbling among them.
// Goals: a step <= 2 ms, 10,000 ray casts <= 5 ms, 1,000 sphere overlaps <= 2 ms.
// The fourth figure is the same step through the engine: components, transform syncing and
// callbacks on top of the world's own step. Then the static town alone against an empty world,
// in the world and through the engine (still colliders should cost a step nothing), and the
// heap allocations of steady-state steps (goal: none); the summary puts them side by side.
#include "bench/support/alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Mean microseconds per run, under the key each benchmark passes to record(). printSummary() looks
// up the same strings, so a key changed in one place only makes its summary line vanish. The
// library may run a benchmark function several times to settle its iteration count; each run
// overwrites the entry, and the last one stays.
std::map<std::string, double> g_us;
std::map<std::string, double> g_allocs;

// Times the loop (mean microseconds per iteration, for the summary) and counts the allocations
// of `extra` more runs of it afterwards.
template <class F> void record(benchmark::State& state, const std::string& key, F&& once, int extra = 200) {
    // The clock is read around the whole loop because the summary needs the mean as a plain number
    // after the library's own report is done.
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        once();
    // iterations() is the number of runs just made: 500 runs in 1,000,000 us give 2,000 us each.
    g_us[key] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count() /
                static_cast<double>(state.iterations());
    // Opened after the mean is stored, so neither the extra runs nor the tracing can lengthen it.
    bench::AllocationScope scope;
    const bool trace = std::getenv("KARVOSSA_TRACE_ALLOCATIONS") != nullptr;
    if (trace)
        bench::setAllocationTracing(true);
    // These runs carry on from the state the timed loop left, so one-time growth of buffers is
    // mostly behind them. For "bodies", 200 runs in a row contain exactly four of the throws made
    // every 50 steps.
    for (int i = 0; i < extra; ++i)
        once();
    if (trace)
        bench::printAllocationTrace();
    // The count becomes a double before the division, so rare allocations still show: 30 over 200
    // runs give 0.15. `extra` must not be 0.
    g_allocs[key] = static_cast<double>(scope.count()) / extra;
    state.counters["allocs_per_step"] = g_allocs[key];
}

// Takes the generator by reference, so a caller that goes on drawing from it continues the same
// sequence.
void addTown(PhysicsWorld& world, std::mt19937& rng) {
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    ShapeDesc slab;
    slab.size = {500, 1, 500};
    // One unit high and centred at y = -0.5, the slab has its top at y = 0, where the blocks
    // stand.
    world.createStaticShape(slab, {{0, -0.5f, 0}, Quat(1, 0, 0, 0)});
    int made = 0;
    // The grid has 2,025 cells, so both loops also test `made`: 44 full rows make 1,980 blocks,
    // and the last row stops after 20 more.
    for (int gx = 0; gx < 45 && made < 2000; ++gx)
        for (int gz = 0; gz < 45 && made < 2000; ++gz, ++made) {
            ShapeDesc block;
            // Drawn into a variable because both the size and the centre need it: a block of
            // height h centred at h / 2 rests on the slab.
            const float h = uniform(3, 20);
            block.size = {uniform(2, 7), h, uniform(2, 7)};
            // Indices 0 to 44 become -198 to 198, well inside the slab's edges at 250. Blocks are
            // at most 7 wide on a spacing of 9, which leaves streets between them.
            const Vec3 at{(gx - 22) * 9.0f, h * 0.5f, (gz - 22) * 9.0f};
            world.createStaticShape(block, {at, angleAxis(uniform(-10, 10), vec3::up)});
        }
}

// The world, its moving bodies and the generator that placed them. The fixed seed gives the same
// scene in every process built with the same standard library; later draws from `rng` depend on
// which benchmarks ran before.
struct City {
    PhysicsWorld world;
    std::vector<BodyId> bodies;
    std::mt19937 rng{7};

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    City() {
        // Set before anything is created, so that messages from building the town are dropped too.
        world.setLogSink([](std::string_view) {});
        addTown(world, rng);
        for (int i = 0; i < 200; ++i) {
            BodyDesc d;
            // The tallest block ends at 20 and the lowest centre is 22. The largest box here has a
            // half diagonal of about 1.73, so no body starts inside a block.
            d.pose.position = {uniform(-150, 150), uniform(22, 40), uniform(-150, 150)};
            d.mass = uniform(1, 50);
            const BodyId b = world.createBody(d);
            ShapeDesc s;
            // The index picks the shape in turn: 67 spheres, 67 capsules and 66 boxes. The box
            // branch leaves the type at its default, as addTown() does for its blocks.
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
        // By now 2 s have been simulated (100 steps of 0.02 s). Fresh velocities replace whatever
        // is left, so the first measured steps don't find the bodies already settled.
        for (BodyId b : bodies)
            world.setVelocity(b, {uniform(-8, 8), uniform(0, 4), uniform(-8, 8)});
    }
};

// Built on the first call and shared by the three benchmarks that use it. They call it ahead of
// their timed loops, so the construction is not measured. Rays and overlaps meet the bodies
// wherever the step benchmark left them.
City& city() {
    static City c;
    return c;
}

void StepWith200DynamicBodiesOver2000StaticBoxes(benchmark::State& state) {
    City& c = city();
    int n = 0;
    ContactEvent e;
    // The lambda holds the step, the draining of events and the occasional throw, so all three
    // count towards the time and the allocations.
    record(state, "bodies", [&] {
        c.world.step(0.02f);
        // Emptied after each step, so that events don't pile up from one step to the next.
        while (c.world.popEvent(e)) {
        }
        // Keep them moving: every second, throw them around again.
        if (++n % 50 == 0)
            for (BodyId b : c.bodies)
                c.world.setVelocity(b, {c.uniform(-8, 8), c.uniform(0, 4), c.uniform(-8, 8)});
    });
}
BENCHMARK(StepWith200DynamicBodiesOver2000StaticBoxes)->Unit(benchmark::kMillisecond);

void TenThousandRayCasts(benchmark::State& state) {
    City& c = city();
    struct Ray {
        Vec3 o, d;
    };
    // Filled before the loop, so the random numbers and the trigonometry stay out of the timing,
    // and each iteration casts the same rays.
    std::vector<Ray> rays;
    for (int i = 0; i < 10000; ++i) {
        const float a = c.uniform(0, 6.2831853f);
        // Starts at 1.5 above the slab, heading in any horizontal direction and mostly a little
        // downwards. At the steepest slope of -0.2 a ray reaches the ground after 7.5 units, well
        // within its range of 50; upward ones can only hit blocks or bodies.
        rays.push_back({{c.uniform(-200, 200), 1.5f, c.uniform(-200, 200)},
                        glm::normalize(Vec3{std::sin(a), c.uniform(-0.2f, 0.05f), std::cos(a)})});
    }
    // Summing the results also keeps the ray casts from being optimised away.
    std::size_t hits = 0;
    for (auto _ : state)
        for (const Ray& r : rays)
            hits += c.world.raycast(r.o, r.d, 50.0f, kAllLayers, TriggerHandling::Ignore).has_value();
    // The mean over all casts: 850,000 hits in 100 iterations of 10,000 rays give 0.85.
    state.counters["hit share"] = double(hits) / double(rays.size() * state.iterations());
}
BENCHMARK(TenThousandRayCasts)->Unit(benchmark::kMillisecond);

void ThousandSphereOverlaps(benchmark::State& state) {
    City& c = city();
    std::vector<Vec3> centres;
    for (int i = 0; i < 1000; ++i)
        centres.push_back({c.uniform(-200, 200), c.uniform(0, 3), c.uniform(-200, 200)});
    // One vector serves all the queries, so memory it has gained can be used again instead of
    // being allocated per query.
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
    // The seed is City's, but blocks here draw no turn, so from the second block on the sizes
    // differ from addTown()'s.
    std::mt19937 rng{7};
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    GameObject& slab = engine.createObject("Ground");
    slab.transform().setPosition({0, -0.5f, 0});
    slab.addComponent<BoxCollider>().setSize({500, 1, 500});
    for (int i = 0; i < 2000; ++i) {
        GameObject& block = engine.createObject("Block");
        const float h = uniform(3, 20);
        // Integer division and remainder give the same cells as addTown()'s two loops: block 1999
        // is row 44, column 19, at x = 198 and z = -27.
        block.transform().setPosition({(i / 45 - 22) * 9.0f, h * 0.5f, (i % 45 - 22) * 9.0f});
        block.addComponent<BoxCollider>().setSize({uniform(2, 7), h, uniform(2, 7)});
    }
    // Plain pointers to components of the engine's objects, good only while those exist; nothing
    // in this function destroys them.
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 200; ++i) {
        GameObject& g = engine.createObject("Body");
        g.transform().setPosition({uniform(-150, 150), uniform(22, 40), uniform(-150, 150)});
        Rigidbody& rb = g.addComponent<Rigidbody>();
        rb.setMass(uniform(1, 50));
        // All bodies are spheres here, unlike the mix in City, so this figure and "bodies" don't
        // differ by the engine's overhead alone.
        g.addComponent<SphereCollider>().setRadius(uniform(0.3f, 1.0f));
        bodies.push_back(&rb);
    }
    for (int i = 0; i < 100; ++i)
        engine.frame(0.02f);
    int n = 0;
    record(state, "engine bodies", [&] {
        engine.frame(0.02f); // one fixed step a frame
        if (++n % 50 == 0)
            for (Rigidbody* b : bodies)
                b->setVelocity({uniform(-8, 8), uniform(0, 4), uniform(-8, 8)});
    });
}
BENCHMARK(FixedStepOfTheTownThroughTheEngine)->Unit(benchmark::kMillisecond);

// The town with nothing moving, against a world with nothing in it.
void StepOfTheStaticTownAlone(benchmark::State& state) {
    // The argument selects the scene: 1 builds the town, 0 leaves the world empty.
    const bool town = state.range(0) != 0;
    PhysicsWorld world;
    world.setLogSink([](std::string_view) {});
    std::mt19937 rng{7};
    if (town)
        addTown(world, rng);
    // A few steps ahead of the timing take up the one-time work that follows creating the shapes.
    for (int i = 0; i < 10; ++i)
        world.step(0.02f);
    // Each argument gets a key of its own, so both results survive until printSummary() divides
    // one by the other.
    record(state, town ? "static town" : "empty world", [&] { world.step(0.02f); });
    state.SetLabel(town ? "2,001 static boxes" : "an empty world");
}
BENCHMARK(StepOfTheStaticTownAlone)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same through the engine: 2,001 box colliders on still objects against no colliders.
void FixedStepOfTheStaticTownThroughTheEngine(benchmark::State& state) {
    const bool town = state.range(0) != 0;
    EngineConfig config;
    config.paths = Paths::resolve((std::filesystem::temp_directory_path() / "karvossa-bench").string(), {});
    config.loadPrefs = false;
    Engine engine(config);
    std::mt19937 rng{7};
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    if (town) {
        GameObject& slab = engine.createObject("Ground");
        slab.transform().setPosition({0, -0.5f, 0});
        slab.addComponent<BoxCollider>().setSize({500, 1, 500});
        for (int i = 0; i < 2000; ++i) {
            GameObject& block = engine.createObject("Block");
            const float h = uniform(3, 20);
            block.transform().setPosition({(i / 45 - 22) * 9.0f, h * 0.5f, (i % 45 - 22) * 9.0f});
            block.addComponent<BoxCollider>().setSize({uniform(2, 7), h, uniform(2, 7)});
        }
    }
    // The result is dropped. Without colliders nothing else in this function touches physics, so
    // asking for the system here puts both runs on the same footing.
    engine.subsystem<PhysicsSystem>();
    for (int i = 0; i < 10; ++i)
        engine.frame(0.02f);
    record(state, town ? "engine static town" : "engine empty", [&] { engine.frame(0.02f); });
    state.SetLabel(town ? "2,001 still box colliders" : "no colliders");
}
BENCHMARK(FixedStepOfTheStaticTownThroughTheEngine)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void printSummary() {
    // Returns -1 for a benchmark that did not run, for example because of a filter on the command
    // line. The count() test comes first because operator[] would insert a 0 that looks like a
    // result.
    auto us = [](const char* k) { return g_us.count(k) ? g_us[k] : -1.0; };
    std::printf("\nPhysics steps, side by side\n");
    if (us("bodies") >= 0)
        std::printf("  200 bodies over 2,000 static boxes: %.3f ms a step (goal <= 2 ms)\n", us("bodies") / 1000.0);
    // A ratio needs both runs; 8 us against 4 us prints as 2.00x.
    if (us("static town") >= 0 && us("empty world") >= 0)
        std::printf("  static town alone: %.2f us a step, an empty world %.2f us: %.2fx\n", us("static town"),
                    us("empty world"), us("static town") / us("empty world"));
    if (us("engine static town") >= 0 && us("engine empty") >= 0)
        std::printf("  static town through the engine: %.2f us a frame, without colliders %.2f us: %.2fx\n",
                    us("engine static town"), us("engine empty"), us("engine static town") / us("engine empty"));
    // Stays at -1 when nothing was recorded, which then skips the allocation line altogether.
    double worst = -1;
    for (const auto& [k, v] : g_allocs)
        worst = std::max(worst, v);
    if (worst >= 0) {
        std::printf("  allocations per steady-state step:");
        for (const auto& [k, v] : g_allocs)
            std::printf(" %s %.2f;", k.c_str(), v);
        // The largest figure decides, so one allocation in the 200 runs of a single key (0.005) is
        // enough for "NOT met".
        std::printf(" goal 0: %s\n", worst <= 0.0 ? "met" : "NOT met");
    }
}

} // namespace

// Written out instead of using the library's ready-made main, because the summary has to come
// after the benchmarks have filled the maps. Initialize() removes the flags it knows from argv;
// whatever is left over ends the program with 1.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
