/*
 * Runs a JSON script of steps against the engine, frame by frame, and turns the result into an
 * exit status. Loading checks every step before any of them runs; each beginFrame call then makes
 * one pass over the list, starting steps that are due and asking those still going on. The first
 * failure ends the script, and endRun turns steps that were never reached or not over into
 * failures. runHeadless ties this together: load the script and the start scene, step frames until
 * a limit, a quit, a failure or completion, then finish with the optional dump. Loading comes
 * first because it resets the state the later calls share.
 */
#include "engine/scene/script_runner.h"

#include "engine/core/files.h"
#include "engine/core/json_internal.h"
#include "engine/scene/scene_dump.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/script_ext.h"

#include <cmath>
#include <filesystem>

namespace engine {

using nlohmann::json;

namespace {

// A step at 0.3 must still run in the frame whose summed time comes out as 0.29999999999999993,
// not one frame later.
constexpr double kAtSlack = 1e-6; // frame times add up with rounding
// Starts every line the runner logs about a step. firstLogged recognises those lines by it, so
// both uses must share this one constant.
constexpr const char* kStepLinePrefix = "script step ";


} // namespace

struct ScriptRunner::Impl {
    struct Step {
        Value value;
        std::string text; // as written, keys in file order
        std::optional<double> at;
        // Points at the function the registry holds, not at a copy, so that function must stay in
        // place for as long as the script is loaded.
        const script::StepFn* run = nullptr;
        bool ran = false;
        std::function<bool()> done;                 // cleared once it has reported true
        std::function<script::Progress()> progress; // cleared once it is done
        std::string lastProgress;                   // what it last said while going on
        // While this is true, a following step without "at" is held back and the script cannot
        // complete.
        bool goingOn() const { return done || progress; }
    };
    std::vector<Step> steps;
    std::string folder;
    bool loaded = false;

    static bool readStep(const json& s, std::string text, Step& step, std::string& why);

    class Context final : public script::Context {
    public:
        explicit Context(ScriptRunner& r) : r_(r) {}
        Engine& engine() override { return r_.engine_; }
        std::optional<script::Resolved> resolve(const std::string& target, std::string& error) override {
            return resolveTarget(r_.engine_, target, error);
        }
        std::string resolveFile(const std::string& name) const override {
            // The result is empty for a name that would leave the script's folder. Joining an
            // absolute name would drop the folder altogether. ".." is compared with whole path
            // parts, so "a/../b" is refused while "a..b" passes.
            if (name.empty() || name[0] == '/')
                return {};
            for (const auto& part : std::filesystem::path(name))
                if (part == "..")
                    return {};
            return (std::filesystem::path(r_.impl_->folder) / name).string();
        }
        double runTime() const override { return r_.runTime_; }
        // The runner's own lines name the steps, expectations included: they do not count.
        bool logged(const std::string& text) const override { return firstLogged(text).has_value(); }
        std::optional<std::string> firstLogged(const std::string& text) const override {
            // Without the prefix test an expectation would find itself: the line announcing
            // {"expect":{"log":"Sold"}} contains "Sold" and is logged before the step runs.
            for (const auto& line : r_.log_.lines())
                if (line.message.rfind(kStepLinePrefix, 0) != 0 &&
                    line.message.find(text) != std::string::npos)
                    return line.message;
            return std::nullopt;
        }

    private:
        ScriptRunner& r_;
    };
    // One for the runner's life: the done and progress functions of steps may hold on to it.
    std::unique_ptr<Context> context;
};

// The context keeps a reference back to this runner, so the runner must stay at one address for
// its whole life.
ScriptRunner::ScriptRunner(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
    impl_->context = std::make_unique<Impl::Context>(*this);
}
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
    // A bare file name has no parent path; its folder is then the current one.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty())
        folder = ".";
    if (!loadText(*text, folder, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

namespace {

const char* const kScriptShape = "a script is a list of steps, or {\"version\": 1, \"steps\": [...]}";

// The list of steps of a script document: version 1 is a plain list of steps;
// {"version": 1, "steps": [...]} says so explicitly.
template <class Json> const Json* stepList(const Json& doc, std::string& error) {
    // Compiled for both JSON types, so the sorted and the ordered document go through the same
    // checks and give lists with matching indices.
    if (!doc.is_object()) {
        if (!doc.is_array())
            error = kScriptShape;
        return doc.is_array() ? &doc : nullptr;
    }
    // Unknown keys are refused rather than ignored, so a misspelt "steps" is named in the error.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "version" && it.key() != "steps") {
            error = "unknown key \"" + it.key() + "\"";
            return nullptr;
        }
    if (!doc.contains("version") || !doc["version"].is_number_integer() ||
        doc["version"].template get<int>() != 1) {
        error = "only version 1 scripts can be run";
        return nullptr;
    }
    if (!doc.contains("steps") || !doc["steps"].is_array()) {
        error = kScriptShape;
        return nullptr;
    }
    return &doc["steps"];
}

} // namespace

// One step as the runner keeps it; an empty text with the reason for a malformed one.
bool ScriptRunner::Impl::readStep(const json& s, std::string text, Step& step, std::string& why) {
    step.value = fromJson(s);
    step.text = std::move(text);
    if (!s.is_object()) {
        why = "a step is an object";
        return false;
    }
    if (s.contains("at")) {
        if (!s["at"].is_number() || !std::isfinite(s["at"].get<double>()) || s["at"].get<double>() < 0) {
            why = "\"at\" is seconds of run time, 0 or more";
            return false;
        }
        step.at = s["at"].get<double>();
    }
    // The checks below report through why alone, so it must be empty on entry; a kind without a
    // check passes as it is.
    const std::string kind = script::stepKindOf(step.value, why);
    if (kind.empty())
        return false;
    step.run = script::findStep(kind);
    if (const script::CheckFn* check = script::findStepCheck(kind); check && *check)
        why = (*check)(step.value);
    return why.empty();
}

bool ScriptRunner::loadText(const std::string& text, const std::string& folder, std::string& error) {
    json doc;
    nlohmann::ordered_json ordered; // the steps' texts in messages keep the keys in file order
    std::string why;
    // The text is parsed twice because plain json sorts object keys. The first document gives the
    // values, the second only the step texts for messages.
    if (!json_util::parseText(text, doc, why) || !json_util::parseText(text, ordered, why)) {
        error = "not valid JSON: " + why;
        return false;
    }
    const json* list = stepList(doc, error);
    const nlohmann::ordered_json* orderedList = list ? stepList(ordered, error) : nullptr;
    if (!list || !orderedList)
        return false;
    // Steps gather in a local list and replace the old ones only when all have passed, so a
    // malformed script leaves the loaded one untouched.
    std::vector<Impl::Step> steps;
    for (std::size_t i = 0; i < list->size(); ++i) {
        Impl::Step step;
        std::string why;
        if (!Impl::readStep((*list)[i], (*orderedList)[i].dump(), step, why)) {
            error = "step " + std::to_string(i) + " " + step.text + ": " + why;
            return false;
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
    // A script without steps is complete at time 0, since no pass over the list would have
    // anything to finish.
    complete_ = impl_->steps.empty();
    completedAt_ = 0;
    return true;
}

// Records the failure and logs it, but does not stop the caller's pass: callers return right
// after. From the next frame on, failed_ keeps beginFrame from running steps.
void ScriptRunner::fail(std::size_t index, const std::string& message) {
    failed_ = true;
    failure_ =
        kStepLinePrefix + std::to_string(index) + " " + impl_->steps[index].text + " failed: " + message;
    Log::error(failure_);
}

void ScriptRunner::beginFrame() {
    if (!started_) {
        started_ = true;
        // The first frame's time becomes the zero point, so "at" counts from the start of the run
        // even when the engine's clock is already further on.
        base_ = engine_.time().unscaledTime;
    }
    runTime_ = engine_.time().unscaledTime - base_;
    if (!impl_->loaded || failed_ || complete_) {
        return;
    }
    script::Context& ctx = *impl_->context;
    auto& steps = impl_->steps;
    // One pass in file order: a step without "at" becomes due as soon as the one before it has
    // run and is no longer going on, so a chain runs within the same frame.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Impl::Step& s = steps[i];
        // Steps already started are asked before later ones are looked at. If step 0 ends now,
        // step 1 without "at" can start in this same pass.
        if (s.ran) {
            if (s.done && s.done())
                s.done = nullptr;
            if (s.progress && !advance(i))
                return;
            continue;
        }
        // "at" looks only at the clock, so such a step may start while earlier ones are still
        // going on. Without it the previous step must have run and be over; the first step is due
        // at once.
        const bool due =
            s.at ? *s.at <= runTime_ + kAtSlack : (i == 0 || (steps[i - 1].ran && !steps[i - 1].goingOn()));
        if (!due)
            continue;
        Log::info(kStepLinePrefix + std::to_string(i) + " " + s.text);
        script::Outcome out;
        try {
            // An exception becomes an ordinary step failure, so the run still reaches its exit
            // status and names the step.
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
        // Asked once straight away, so a step that is already over does not hold the next one back
        // for a frame.
        if (s.done && s.done())
            s.done = nullptr;
        // A step that goes on did this frame's part itself; it is asked again next frame.
        s.progress = std::move(out.progress);
    }
    bool all = true;
    for (const auto& s : steps)
        all = all && s.ran && !s.goingOn();
    if (all) {
        complete_ = true;
        // scriptWantsMoreFrames counts its extra second from this time.
        completedAt_ = runTime_;
    }
}

// Asks a step that is going on how it stands. False means it has failed and the failure is
// recorded, so the pass must stop.
bool ScriptRunner::advance(std::size_t index) {
    Impl::Step& s = impl_->steps[index];
    script::Progress p;
    try {
        p = s.progress();
    } catch (const std::exception& e) {
        p = script::Progress::failed(std::string("the step stopped with an error: ") + e.what());
    }
    switch (p.state) {
    case script::Progress::State::Failed:
        s.progress = nullptr;
        fail(index, p.message);
        return false;
    case script::Progress::State::Done:
        s.progress = nullptr;
        break;
    case script::Progress::State::Going:
        // Kept for endRun, which adds it to the failure if the run ends before the step does.
        s.lastProgress = std::move(p.message);
        break;
    }
    return true;
}

// Fails the first step, in file order, that is still reporting progress or never ran. A step held
// only by its done function does not count as a failure.
void ScriptRunner::endRun() {
    if (failed_ || !impl_->loaded)
        return;
    auto& steps = impl_->steps;
    char when[64];
    std::snprintf(when, sizeof when, "%.3f", started_ ? runTime_ : 0.0);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].ran && steps[i].progress) {
            // A wait or a walk that had not come to its end has not held.
            const std::string& last = steps[i].lastProgress;
            fail(i, std::string("not over: the run ended at ") + when + " s of run time" +
                        (last.empty() ? "" : "; " + last));
            return;
        }
        if (steps[i].ran)
            continue;
        fail(i, std::string("not reached: the run ended at ") + when + " s of run time");
        return;
    }
}

// Returns 2 when the run cannot start (malformed script, missing scene), 1 when the start scene
// failed to load but the run goes on, and 0 otherwise. The script is read first, so a malformed
// one is reported before any scene is loaded.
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
    // The load is completed here so that failed() gives its final answer and the first frame
    // already has the scene.
    scenes.finishPendingNow();
    if (op->failed()) {
        Log::error("the start scene \"" + start + "\" did not load; the run goes on without it");
        return 1;
    }
    return 0;
}

// The status is only ever raised to 1, so a start scene that failed to load still counts when the
// script itself passes. endRun must come before failed(), as it may add the failure.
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
    // With completion at 2.0 s and frames of 0.5 s, the frame at 2.5 still runs and the one at 3.0
    // does not.
    if (runner.failed())
        return false;
    // Without a length the run ends one second after the script is complete.
    return !(runner.complete() && nextRunTime >= runner.completedAt() + 1.0 - kAtSlack);
}

int runHeadless(Engine& engine, const HeadlessRun& run) {
    ScriptRunner* runner = nullptr;
    int status = startRun(engine, run, runner);
    // Status 2 skips the frames and the dump alike; status 1 carries on.
    if (status == 2)
        return status;
    // A negative limit means no fixed length. A frame count takes precedence over seconds.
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
            // The first frame is at time 0, so i * frameTime is the run time the coming frame
            // would have. A fixed length skips this test and runs on after the script is complete.
            if (limit < 0 && !scriptWantsMoreFrames(*runner, static_cast<double>(i) * run.frameTime))
                break;
        }
        engine.frame(run.frameTime);
    }
    return finishRun(engine, run, runner, status);
}

} // namespace engine
