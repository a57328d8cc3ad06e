/*
 * Runs an engine on a data directory and moves its time only by calling frame with the fixed
 * frameTime_. The step functions differ just in when they stop. Both constructors and restart go
 * through makeEngine, so a restarted engine gets the same directory and seed.
 */
#include "tests/support/test_world.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace engine::testing {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "karvossa-test-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (char* p = ::mkdtemp(buf.data()))
        path_ = p;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
}

static std::string makeTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "karvossa-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* p = ::mkdtemp(buf.data());
    return p ? std::string(p) : std::string("/tmp");
}

TestWorld::TestWorld(float frameTime, std::uint64_t seed) : dataDir_(makeTempDir()), frameTime_(frameTime), seed_(seed) {
    makeEngine();
}

TestWorld::TestWorld(const std::string& dataDir, float frameTime, std::uint64_t seed)
    : dataDir_(dataDir), ownsDir_(false), frameTime_(frameTime), seed_(seed) {
    makeEngine();
}

TestWorld::~TestWorld() {
    // The engine goes first because ending it still writes prefs into the directory removed below.
    engine_.reset();
    if (ownsDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

void TestWorld::makeEngine() {
    EngineConfig cfg;
    cfg.paths = Paths::resolve(dataDir_, {});
    cfg.seed = seed_;
    cfg.headless = true;
    engine_ = std::make_unique<Engine>(cfg);
}

void TestWorld::restart() {
    // Reset before building: assigning over the old engine would construct the new one first,
    // before the old prefs were flushed. References from create die here.
    engine_.reset();
    makeEngine();
}

void TestWorld::step(int frames) {
    for (int i = 0; i < frames; ++i)
        engine_->frame(frameTime_);
}

void TestWorld::stepSeconds(float seconds) {
    // The small margin absorbs rounding: at 1/60, 0.1 seconds takes 6 frames, and a sum of
    // 0.0999999 does not add a seventh.
    const double end = engine_->time().unscaledTime + seconds - 1e-6;
    while (engine_->time().unscaledTime < end)
        engine_->frame(frameTime_);
}

void TestWorld::stepFixed(int steps) {
    const auto target = engine_->time().fixedStepCount + static_cast<std::uint64_t>(steps);
    // The guard ends the loop after 100000 frames if fixed steps stop advancing.
    for (int guard = 0; guard < 100000 && engine_->time().fixedStepCount < target; ++guard)
        engine_->frame(frameTime_);
}

GameObject& TestWorld::create(const std::string& name, GameObject* parent) {
    return engine_->createObject(name, parent);
}

} // namespace engine::testing
