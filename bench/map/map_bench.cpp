// The map's costs on the game's city: a route across the city on foot (the navigation mesh)
// and by car (the lane graph), between the two landmarks farthest apart (goal: 1 ms each; the
// navigation mesh's own path search between them is measured beside it), and
// one minimap frame at the city's centre with a route and twenty blips (goal: 0.3 ms of CPU; it
// adds no draw call, being part of the interface's batch). Prints each figure with its goal.
#include "engine/city/city_builder.h"
#include "engine/city/map_route.h"
#include "engine/city/map_view.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_system.h"
#include "tests/support/test_world.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace engine;
using testing::TestWorld;

struct City {
    std::unique_ptr<TestWorld> world;
    const CityLayout* layout = nullptr;
    const NavMesh* mesh = nullptr;
    Vec3 from{0.0f}, to{0.0f};
};

// One city for every benchmark of the run: generating and baking it is not what is measured.
City& city() {
    static City c = [] {
        City out;
        out.world = std::make_unique<TestWorld>();
        out.world->create("City").addComponent<CityBuilder>();
        out.world->step(2);
        out.layout = CityBuilder::current(out.world->engine());
        out.mesh = &out.world->engine().subsystem<NavSystem>().mesh();
        float best = -1.0f;
        if (out.layout)
            for (const Landmark& a : out.layout->landmarks)
                for (const Landmark& b : out.layout->landmarks)
                    if (distance(a.position, b.position) > best) {
                        best = distance(a.position, b.position);
                        out.from = a.position;
                        out.to = b.position;
                    }
        return out;
    }();
    return c;
}

void FootRouteAcrossTheCity(benchmark::State& state) {
    City& c = city();
    RoutePlan plan;
    for (auto _ : state) {
        plan = footRoute(*c.mesh, c.from, c.to, kNavAllAreas);
        benchmark::DoNotOptimize(plan.length);
    }
    state.counters["metres"] = plan.length;
    state.counters["found"] = plan.status == RouteStatus::Found;
    state.SetLabel("goal 1 ms");
}
BENCHMARK(FootRouteAcrossTheCity)->Unit(benchmark::kMillisecond);

// The navigation mesh's own path search between the same points, for comparison: most of a route
// on foot is this search.
void NavPathAcrossTheCity(benchmark::State& state) {
    City& c = city();
    NavPath path;
    for (auto _ : state) {
        path = c.mesh->calculatePath(c.from, c.to);
        benchmark::DoNotOptimize(path.corners.data());
    }
    state.counters["corners"] = static_cast<double>(path.corners.size());
}
BENCHMARK(NavPathAcrossTheCity)->Unit(benchmark::kMillisecond);

void CarRouteAcrossTheCity(benchmark::State& state) {
    City& c = city();
    RoutePlan plan;
    for (auto _ : state) {
        plan = laneRoute(c.layout->lanes, c.from, c.to);
        benchmark::DoNotOptimize(plan.length);
    }
    state.counters["metres"] = plan.length;
    state.counters["found"] = plan.status == RouteStatus::Found;
    state.SetLabel("goal 1 ms");
}
BENCHMARK(CarRouteAcrossTheCity)->Unit(benchmark::kMillisecond);

void MinimapFrame(benchmark::State& state) {
    City& c = city();
    MapView view;
    view.setViewRect({{1000, 380}, {1230, 610}});
    view.setMap(&c.layout->map);
    view.metresAcross = 150.0f;
    view.heading = 30.0f;
    view.centre = (c.layout->min + c.layout->max) * 0.5f;
    const RoutePlan plan = footRoute(*c.mesh, Vec3(view.centre.x, 0, view.centre.y), c.to, kNavAllAreas);
    for (const Vec3& p : plan.points)
        view.route.push_back({p.x, p.z});
    for (int i = 0; i < 20; ++i) {
        MapBlip b;
        b.position = view.centre + Vec2(static_cast<float>(i * 17 % 200) - 100.0f,
                                        static_cast<float>(i * 29 % 200) - 100.0f);
        view.blips.push_back(b);
    }
    std::vector<UiTriangle> tris;
    for (auto _ : state) {
        tris.clear();
        view.buildTriangles(tris);
        benchmark::DoNotOptimize(tris.data());
    }
    state.counters["triangles"] = static_cast<double>(tris.size());
    state.counters["shapes"] = view.lastShapesDrawn();
    state.SetLabel("goal 0.3 ms, 0 draw calls of its own");
}
BENCHMARK(MinimapFrame)->Unit(benchmark::kMicrosecond);

} // namespace
