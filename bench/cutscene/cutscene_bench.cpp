// One frame of a cut-scene as the intro plays it: three characters posed by animation tracks
// from their graphs' clips (two clips blending on each) and moved by transform tracks, handed to
// the cut-scene by their handlers, and a camera track blending between two virtual cameras over
// the camera brain. The goal is a whole engine frame of it in at most 0.1 ms.
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/humanoid.h"
#include "engine/camera/camera.h"
#include "engine/camera/camera_brain.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/loaders/loaders.h"
#include "engine/scene/assets.h"
#include "engine/timeline/timeline_asset.h"
#include "engine/timeline/timeline_player.h"
#include "game/cameras/timeline_handler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

using namespace engine;

namespace {

// The humanoid clips under a graph that idles, as the content's characters have them.
std::shared_ptr<AnimatorController> actorGraph() {
    const char* json = R"({"clipLibraries": ["humanoid"],
      "layers": [{"name": "Base", "defaultState": "Idle", "states": [{"name": "Idle", "clip": "Idle"}]}]})";
    std::string error;
    auto g = parseAnimatorController(json, "bench", "bench.json", error, contentPath("animators"));
    if (!g)
        std::fprintf(stderr, "%s\n", error.c_str());
    return g;
}

TimelineTrack animationTrack(const std::string& name) {
    TimelineTrack t;
    t.kind = TimelineTrackKind::Animation;
    t.name = name;
    t.clips.push_back({0.0, 6.0, 0, 1.0, 0, 0, AnimationClipData{"Walk", 0.0, 1.0f}});
    t.clips.push_back({5.0, 5.0, 1.0, 0, 0, 0, AnimationClipData{"Talk", 0.0, 1.0f}});
    return t;
}

TimelineTrack transformTrack(const std::string& name, float x) {
    TimelineTrack t;
    t.kind = TimelineTrackKind::Transform;
    t.name = name;
    for (int k = 0; k <= 40; ++k)
        t.keys.push_back(
            {0.25 * k, Vec3(x, 0.0f, 0.35f * static_cast<float>(k)), Vec3(0.0f, 10.0f * k, 0.0f), true});
    return t;
}

struct Scene {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "karvossa-bench-cutscene";
    std::unique_ptr<Engine> engine;
    TimelinePlayer* director = nullptr;
    Transform* leg = nullptr;

    Scene() {
        // Before the engine: its timeline system takes the animation driver registered then.
        registerEngineAssetLoaders();
        EngineConfig cfg;
        cfg.paths = Paths::resolve(dir.string(), {});
        cfg.loadPrefs = false;
        engine = std::make_unique<Engine>(cfg);
        auto graph = actorGraph();
        auto asset = std::make_shared<TimelineAsset>();
        asset->name = "bench";
        asset->duration = 10.0;
        GameObject& cut = engine->createObject("Cutscene");
        cut.setActive(false);
        director = &cut.addComponent<TimelinePlayer>();
        director->wrapMode = TimelineWrapMode::Loop;

        for (int i = 0; i < 3; ++i) {
            const std::string name = "Actor" + std::to_string(i);
            GameObject& root = engine->createObject(name);
            auto& handler = root.addComponent<game::TimelineHandler>();
            GameObject& model = engine->createObject("Model", &root);
            buildHumanoidSkeleton(model);
            auto& animator = model.addComponent<Animator>();
            animator.setController(graph);
            handler.m_Character = &animator;
            if (!leg)
                leg = animator.boneTransform(HumanBodyBone::LeftUpperLeg);
            handler.IsTimeLine(true);
            asset->tracks.push_back(animationTrack(name));
            asset->tracks.push_back(transformTrack(name, 1.5f * static_cast<float>(i)));
            director->setGenericBinding(name, &model);
        }

        GameObject& main = engine->createObject("MainCamera");
        main.addComponent<Camera>();
        main.addComponent<CameraBrain>().updateMethod = CameraUpdateMethod::LateFrame;
        TimelineTrack cams;
        cams.kind = TimelineTrackKind::Camera;
        cams.name = "Camera";
        for (int i = 0; i < 2; ++i) {
            GameObject& v = engine->createObject("Cam" + std::to_string(i), &cut);
            auto& vcam = v.addComponent<VirtualCamera>();
            vcam.priority = 0;
            vcam.follow = &engine->findByPath("Actor" + std::to_string(i))->transform();
            vcam.lookAt = vcam.follow;
        }
        // The two shots overlap for most of the loop, so the brain blends every frame.
        cams.clips.push_back({0.0, 8.0, 0, 0, 0, 0, CameraClipData{"Cam0"}});
        cams.clips.push_back({2.0, 8.0, 0, 0, 0, 0, CameraClipData{"Cam1"}});
        asset->tracks.push_back(cams);
        director->setGenericBinding("Camera", &main);
        asset->finish();
        director->setAsset(asset);
        cut.setActive(true);
        director->play();
        for (int f = 0; f < 120; ++f)
            engine->frame(1.0f / 60.0f);
    }
    ~Scene() {
        engine->shutdown();
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void cutsceneFrame(benchmark::State& state) {
    Scene scene;
    const Quat before = scene.leg ? scene.leg->localRotation() : Quat(1, 0, 0, 0);
    for (auto _ : state)
        scene.engine->frame(1.0f / 60.0f);
    state.counters["playing"] = scene.director->isPlaying() ? 1.0 : 0.0;
    // The walk moves the legs: a frame that posed nothing would time nothing.
    state.counters["posed"] = scene.leg && angle(scene.leg->localRotation(), before) > 0.01f ? 1.0 : 0.0;
}

} // namespace

BENCHMARK(cutsceneFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
