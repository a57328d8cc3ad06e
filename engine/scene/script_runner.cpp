#include "engine/scene/script_runner.h"

#include "engine/core/files.h"
#include "engine/scene/scene_dump.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/script_ext.h"

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

namespace {

constexpr double kAtSlack = 1e-6; // frame times add up with rounding
constexpr const char* kStepLinePrefix = "script step ";

std::string parseErrorText(const char* what) {
    std::string s(what);
    const auto close = s.find("] ");
    return close == std::string::npos ? s : s.substr(close + 2);
}

} // namespace

struct ScriptRunner::Impl {
    struct Step {
        json value;
        std::string text; // as written, keys in file order
        std::optional<double> at;
        const script::StepFn* run = nullptr;
        bool ran = false;
        std::function<bool()> done; // cleared once it has reported true
    };
    std::vector<Step> steps;
    std::string folder;
    bool loaded = false;

    class Context final : public script::Context {
    public:
        explicit Context(ScriptRunner& r) : r_(r) {}
        Engine& engine() override { return r_.engine_; }
        std::optional<script::Resolved> resolve(const std::string& target, std::string& error) override {
            return resolveTarget(r_.engine_, target, error);
        }
        std::string resolveFile(const std::string& name) const override {
            if (name.empty() || name[0] == '/')
                return {};
            for (const auto& part : std::filesystem::path(name))
                if (part == "..")
                    return {};
            return (std::filesystem::path(r_.impl_->folder) / name).string();
        }
        double runTime() const override { return r_.runTime_; }
        // The runner's own lines name the steps, expectations included: they do not count.
        bool logged(const std::string& text) const override {
            for (const auto& line : r_.log_.lines())
                if (line.message.rfind(kStepLinePrefix, 0) != 0 &&
                    line.message.find(text) != std::string::npos)
                    return true;
            return false;
        }

    private:
        ScriptRunner& r_;
    };
};

ScriptRunner::ScriptRunner(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {}
ScriptRunner::~ScriptRunner() = default;

std::size_t ScriptRunner::stepCount() const {
    return impl_->steps.size();
}

bool ScriptRunner::loadFile(const std::string& path, std::string& error) {
    auto text = readTextFile(path);
    if (!text) {
        error = path + ": cannot be read";
        return false;
    }
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty())
        folder = ".";
    if (!loadText(*text, folder, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool ScriptRunner::loadText(const std::string& text, const std::string& folder, std::string& error) {
    json doc;
    nlohmann::ordered_json ordered;
    try {
        doc = json::parse(text, nullptr, true, true);
        ordered = nlohmann::ordered_json::parse(text, nullptr, true, true);
    } catch (const json::parse_error& e) {
        error = "not valid JSON: " + parseErrorText(e.what());
        return false;
    }
    // Version 1 is a plain list of steps; {"version": 1, "steps": [...]} says so explicitly.
    const json* list = &doc;
    const nlohmann::ordered_json* orderedList = &ordered;
    if (doc.is_object()) {
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "version" && it.key() != "steps") {
                error = "unknown key \"" + it.key() + "\"";
                return false;
            }
        if (!doc.contains("version") || !doc["version"].is_number_integer() ||
            doc["version"].get<int>() != 1) {
            error = "only version 1 scripts can be run";
            return false;
        }
        if (!doc.contains("steps")) {
            error = "a script is a list of steps, or {\"version\": 1, \"steps\": [...]}";
            return false;
        }
        list = &doc["steps"];
        orderedList = &ordered["steps"];
    }
    if (!list->is_array()) {
        error = "a script is a list of steps, or {\"version\": 1, \"steps\": [...]}";
        return false;
    }
    std::vector<Impl::Step> steps;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& s = (*list)[i];
        Impl::Step step;
        step.value = s;
        step.text = (*orderedList)[i].dump();
        auto bad = [&](const std::string& why) {
            error = "step " + std::to_string(i) + " " + step.text + ": " + why;
            return false;
        };
        if (!s.is_object())
            return bad("a step is an object");
        if (s.contains("at")) {
            if (!s["at"].is_number() || !std::isfinite(s["at"].get<double>()) || s["at"].get<double>() < 0)
                return bad("\"at\" is seconds of run time, 0 or more");
            step.at = s["at"].get<double>();
        }
        std::string kind;
        for (auto it = s.begin(); it != s.end(); ++it) {
            if (it.key() == "at" || !script::findStep(it.key()))
                continue;
            if (!kind.empty())
                return bad("the step names two kinds, \"" + kind + "\" and \"" + it.key() + "\"");
            kind = it.key();
        }
        if (kind.empty())
            return bad("unknown step kind");
        step.run = script::findStep(kind);
        if (const script::CheckFn* check = script::findStepCheck(kind); check && *check) {
            const std::string why = (*check)(s);
            if (!why.empty())
                return bad(why);
        }
        steps.push_back(std::move(step));
    }
    impl_->steps = std::move(steps);
    impl_->folder = folder;
    impl_->loaded = true;
    // A new script starts a new run.
    log_ = LogCapture();
    started_ = false;
    runTime_ = 0;
    failed_ = false;
    failure_.clear();
    complete_ = impl_->steps.empty();
    completedAt_ = 0;
    return true;
}

void ScriptRunner::fail(std::size_t index, const std::string& message) {
    failed_ = true;
    failure_ =
        kStepLinePrefix + std::to_string(index) + " " + impl_->steps[index].text + " failed: " + message;
    Log::error(failure_);
}

void ScriptRunner::beginFrame() {
    if (!started_) {
        started_ = true;
        base_ = engine_.time().unscaledTime;
    }
    runTime_ = engine_.time().unscaledTime - base_;
    if (!impl_->loaded || failed_ || complete_) {
        return;
    }
    Impl::Context ctx(*this);
    auto& steps = impl_->steps;
    // One pass in file order: a step without "at" becomes due as soon as the one before it has
    // run and its done-wait is over, so a chain runs within the same frame.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Impl::Step& s = steps[i];
        if (s.ran) {
            if (s.done && s.done())
                s.done = nullptr;
            continue;
        }
        const bool due =
            s.at ? *s.at <= runTime_ + kAtSlack : (i == 0 || (steps[i - 1].ran && !steps[i - 1].done));
        if (!due)
            continue;
        Log::info(kStepLinePrefix + std::to_string(i) + " " + s.text);
        script::Outcome out;
        try {
            out = (*s.run)(ctx, s.value);
        } catch (const std::exception& e) {
            out = script::Outcome::failure(std::string("the step stopped with an error: ") + e.what());
        }
        if (!out.ok) {
            fail(i, out.message);
            return;
        }
        s.ran = true;
        s.done = std::move(out.done);
        if (s.done && s.done())
            s.done = nullptr;
    }
    bool all = true;
    for (const auto& s : steps)
        all = all && s.ran && !s.done;
    if (all) {
        complete_ = true;
        completedAt_ = runTime_;
    }
}

void ScriptRunner::endRun() {
    if (failed_ || !impl_->loaded)
        return;
    auto& steps = impl_->steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].ran)
            continue;
        char when[64];
        std::snprintf(when, sizeof when, "%.3f", started_ ? runTime_ : 0.0);
        fail(i, std::string("not reached: the run ended at ") + when + " s of run time");
        return;
    }
}

int startRun(Engine& engine, const HeadlessRun& run, ScriptRunner*& runner) {
    runner = nullptr;
    if (!run.script.empty()) {
        runner = &engine.subsystem<ScriptRunner>();
        std::string error;
        if (!runner->loadFile(run.script, error)) {
            Log::error("malformed script " + error);
            return 2;
        }
    }
    SceneManager& scenes = SceneManager::of(engine);
    std::string start = run.scene;
    if (start.empty() && scenes.sceneCountInBuild() > 0)
        start = scenes.sceneNameAt(0);
    if (start.empty()) {
        Log::info("no start scene: the build order is empty");
        return 0;
    }
    if (!scenes.sceneExists(start)) {
        Log::error("no scene \"" + start + "\" to start in (" + scenes.contentDir() + "/scenes)");
        return 2;
    }
    auto op = scenes.loadScene(start);
    scenes.finishPendingNow();
    if (op->failed()) {
        Log::error("the start scene \"" + start + "\" did not load; the run goes on without it");
        return 1;
    }
    return 0;
}

int finishRun(Engine& engine, const HeadlessRun& run, ScriptRunner* runner, int status) {
    if (runner) {
        runner->endRun();
        if (runner->failed())
            status = 1;
    }
    if (!run.dump.empty()) {
        std::string error;
        if (!writeSceneDump(engine, run.dump, error)) {
            Log::error("--dump " + run.dump + " not written: " + error);
            status = 1;
        }
    }
    return status;
}

bool scriptWantsMoreFrames(const ScriptRunner& runner, double nextRunTime) {
    if (runner.failed())
        return false;
    // Without a length the run ends one second after the script is complete.
    return !(runner.complete() && nextRunTime >= runner.completedAt() + 1.0 - kAtSlack);
}

int runHeadless(Engine& engine, const HeadlessRun& run) {
    ScriptRunner* runner = nullptr;
    int status = startRun(engine, run, runner);
    if (status == 2)
        return status;
    long long limit = -1;
    if (run.frames)
        limit = *run.frames;
    else if (run.seconds)
        limit = std::llround(*run.seconds / run.frameTime);
    for (long long i = 0; limit < 0 || i < limit; ++i) {
        if (engine.quitRequested())
            break;
        if (runner) {
            if (runner->failed())
                break;
            if (limit < 0 && !scriptWantsMoreFrames(*runner, static_cast<double>(i) * run.frameTime))
                break;
        }
        engine.frame(run.frameTime);
    }
    return finishRun(engine, run, runner, status);
}

} // namespace engine
