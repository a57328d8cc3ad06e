// Navigation timings: baking and loading a city-sized mesh, a crowd frame, nearest-point
// queries. Goals: bake of the 400 m × 400 m block layout within 1.5 s and its cached load
// within 50 ms; a frame of 150 agents within 1 ms; 1,000 nearest-point queries within 1 ms.
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_mesh.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using namespace engine;

// A deterministic generator, so every run measures the same layout and queries.
struct Lcg {
    std::uint32_t state = 7;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }
};

// 10 × 10 blocks of 40 m: 12 m roads between raised pavements, four buildings per block
// (obstacles of mixed height), street furniture along the pavements.
NavGeometry cityBlocks() {
    NavGeometry g;
    Lcg rng;
    g.addQuad({-200, 0, -200}, {200, 0, 200}, 0);
    for (int bx = 0; bx < 10; ++bx) {
        for (int bz = 0; bz < 10; ++bz) {
            const Vec3 c(-180.0f + 40.0f * static_cast<float>(bx), 0.0f,
                         -180.0f + 40.0f * static_cast<float>(bz));
            g.addBox(c + Vec3(0, 0.075f, 0), {28, 0.15f, 28}, 0);
            for (int q = 0; q < 4; ++q) {
                const Vec3 offset((q & 1) ? 6.5f : -6.5f, 0.0f, (q & 2) ? 6.5f : -6.5f);
                const float height = rng.range(8.0f, 60.0f);
                g.addBox(c + offset + Vec3(0, height * 0.5f + 0.15f, 0), {11, height, 11}, kNavObstacle);
            }
            for (int k = 0; k < 8; ++k) {
                const float along = rng.range(-12.0f, 12.0f);
                const Vec3 at = (k & 1) ? Vec3(along, 0.65f, 13.0f) : Vec3(13.0f, 0.65f, along);
                g.addBox(c + at, {0.4f, 1.0f, 0.4f}, kNavObstacle);
            }
        }
    }
    return g;
}

const NavGeometry& city() {
    static const NavGeometry g = cityBlocks();
    return g;
}

const NavMesh& bakedCity() {
    static NavMesh mesh;
    static bool baked = false;
    if (!baked) {
        mesh.build(city(), {});
        baked = true;
    }
    return mesh;
}

void BM_BakeCityBlocks(benchmark::State& state) {
    NavMesh mesh;
    NavBuildReport report;
    for (auto _ : state)
        report = mesh.build(city(), {});
    state.counters["tiles"] = report.tiles;
    state.counters["polygons"] = report.polygons;
    state.counters["triangles"] = city().triangleCount();
}
BENCHMARK(BM_BakeCityBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

// A cached load: hash the gathered geometry, check and load the stored bytes.
void BM_LoadCachedCityBlocks(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = bakedCity().serialize();
    NavMesh mesh;
    for (auto _ : state) {
        const std::uint64_t hash = hashNavInput(city(), {});
        if (mesh.deserialize(bytes, hash) != NavLoadStatus::Ok)
            state.SkipWithError("the cached bytes did not load");
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadCachedCityBlocks)->Unit(benchmark::kMillisecond);

Vec3 randomRoadPoint(Lcg& rng) {
    // Roads run along x and z between the blocks, at multiples of 40 m offset by 20 m.
    const float across =
        -200.0f + 40.0f * static_cast<float>(static_cast<int>(rng.range(0.0f, 10.0f))) + 20.0f;
    const float along = rng.range(-190.0f, 190.0f);
    return rng.next() < 0.5f ? Vec3(across, 0, along) : Vec3(along, 0, across);
}

void BM_CrowdFrame150Agents(benchmark::State& state) {
    const NavMesh& mesh = bakedCity();
    NavCrowd crowd(mesh, 256);
    Lcg rng;
    std::vector<NavAgentId> agents;
    for (int i = 0; i < 150; ++i) {
        // Pedestrian-like walks of up to 60 m.
        const Vec3 from = randomRoadPoint(rng);
        const NavAgentId id = crowd.addAgent(from, {});
        crowd.setDestination(id, from + Vec3(rng.range(-40, 40), 0, rng.range(-40, 40)));
        agents.push_back(id);
    }
    for (int i = 0; i < 30; ++i)
        crowd.update(1.0f / 60.0f);
    for (auto _ : state) {
        crowd.update(1.0f / 60.0f);
        state.PauseTiming();
        for (NavAgentId id : agents)
            if (crowd.remainingDistance(id) < 0.5f)
                crowd.setDestination(id, crowd.nextPosition(id) +
                                             Vec3(rng.range(-40, 40), 0, rng.range(-40, 40)));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CrowdFrame150Agents)->Unit(benchmark::kMicrosecond);

void BM_Sample1000NearestPoints(benchmark::State& state) {
    const NavMesh& mesh = bakedCity();
    Lcg rng;
    std::vector<Vec3> points;
    for (int i = 0; i < 1000; ++i)
        points.emplace_back(rng.range(-200, 200), rng.range(0, 1), rng.range(-200, 200));
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const Vec3& p : points)
            found += mesh.samplePosition(p, 2.0f, 1).has_value() ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_Sample1000NearestPoints)->Unit(benchmark::kMicrosecond);

} // namespace
