// Frame costs of the media modules. Goals: simulating 2,000 live particles in one frame within
// 0.3 ms; mixing 32 voices for one second of sound within 5 ms.
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/camera/camera.h"
#include "engine/camera/camera_brain.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/engine.h"
#include "engine/fx/particle_effect.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

using namespace engine;

namespace {

// Times three media workloads, each in a fresh engine set up before its timed loop: advancing
// 2,000 particles by one frame, mixing a second of 32 looping voices, and stepping a camera brain
// during a blend. The first two call their module directly and the third calls the brain's step,
// so no whole engine frame is included.
EngineConfig config() {
    EngineConfig c;
    c.paths = Paths::resolve((std::filesystem::temp_directory_path() / "karvossa-bench").string(), {});
    c.loadPrefs = false;
    return c;
}

void Simulate2000ParticlesOneFrame(benchmark::State& state) {
    Engine e(config());
    ParticleEffect& fx = e.createObject("dust").addComponent<ParticleEffect>();
    fx.stop();
    fx.maxParticles = 2000;
    // A million seconds is about 60 million steps of 1/60 s, so particles do not expire during the
    // run and the load stays constant.
    fx.startLifetime = {1e6f, 1e6f};
    fx.gravityModifier = 0.3f;
    fx.sizeOverLifetime = {{0.0f, 0.5f}, {1.0f, 1.0f}};
    fx.colorOverLifetime = {{0.0f, Color::white()}, {1.0f, Color::clear()}};
    fx.emit(2000);
    for (auto _ : state) {
        fx.simulate(1.0f / 60.0f);
        benchmark::DoNotOptimize(fx.particles().data());
    }
    state.counters["particles"] = static_cast<double>(fx.particleCount());
}
BENCHMARK(Simulate2000ParticlesOneFrame)->Unit(benchmark::kMillisecond);

void Mix32VoicesForOneSecond(benchmark::State& state) {
    Engine e(config());
    std::vector<float> tone(48000);
    // At amplitude 0.02, 32 voices in phase at full volume sum to at most 0.64, which is below 1.
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.02f * std::sin(static_cast<float>(i) * 0.05f);
    auto clip = std::make_shared<AudioClip>("tone", tone);
    for (int i = 0; i < 32; ++i) {
        GameObject& obj = e.createObject("voice");
        obj.transform().setPosition({static_cast<float>(i) - 16.0f, 0.0f, 5.0f});
        AudioSource& s = obj.addComponent<AudioSource>();
        s.setClip(clip);
        s.loop = true;
        // Odd voices are fully spatial and even ones flat, 16 of each, so both kinds are in the
        // figure.
        s.spatialBlend = i % 2 ? 1.0f : 0.0f;
        s.play();
    }
    AudioMixer& mixer = e.subsystem<AudioMixer>();
    std::vector<float> block(1024 * 2);
    for (auto _ : state) {
        // 48000 is not a multiple of 1024: 46 full blocks cover 47104 frames and the last call
        // mixes the remaining 896. The buffer holds two floats per frame.
        for (int left = 48000; left > 0; left -= 1024)
            mixer.mix(block.data(), static_cast<std::size_t>(std::min(left, 1024)));
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["voices"] = static_cast<double>(mixer.playingVoices().size());
}
BENCHMARK(Mix32VoicesForOneSecond)->Unit(benchmark::kMillisecond);

void BrainBlendingBetweenTwoCameras(benchmark::State& state) {
    Engine e(config());
    GameObject& main = e.createObject("Main Camera");
    main.addComponent<Camera>();
    CameraBrain& brain = main.addComponent<CameraBrain>();
    VirtualCamera& a = e.createObject("A").addComponent<VirtualCamera>();
    VirtualCamera& b = e.createObject("B").addComponent<VirtualCamera>();
    b.transform().setPosition({10.0f, 0.0f, 0.0f});
    // The blend lasts far longer than the run, so the timed steps do not reach its end.
    brain.defaultBlend = {CameraBlendStyle::EaseInOut, 1e6f, {}};
    // This step runs while the priorities are equal; B is raised above A only afterwards, so that
    // the change of camera comes after the brain's first step.
    brain.step(0.0f);
    b.priority = a.priority + 1;
    for (auto _ : state)
        brain.step(1.0f / 60.0f);
}
BENCHMARK(BrainBlendingBetweenTwoCameras)->Unit(benchmark::kMicrosecond);

} // namespace
