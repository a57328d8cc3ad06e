// The headless script runner: a JSON list of steps (calls, field changes, scene loads, dumps,
// expectations and the steps other modules register) run at given seconds of unscaled run
// time, for tests, bots and reproducible bug reports. The format is a public interface,
// documented in docs/script-format.md.
//
// Steps run at the start of a frame (the runner's beginFrame, before the fixed steps): every
// step whose "at" has come and that has not run yet runs, in file order; a step without "at"
// runs right after the one before it (and waits while that one goes on: a done-wait, or a
// step that reports its progress, such as a wait for an expectation). The first step that
// fails ends the script with one error line naming the step's index, its text and what was
// found.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <memory>
#include <optional>
#include <string>

namespace engine {

class ScriptRunner final : public Subsystem {
public:
    explicit ScriptRunner(Engine& engine);
    ~ScriptRunner() override;

    // Reads a script; false with an error for a malformed one (nothing runs then).
    bool loadFile(const std::string& path, std::string& error);
    // folder is where the script's relative file names resolve.
    bool loadText(const std::string& text, const std::string& folder, std::string& error);

    std::size_t stepCount() const;
    // Every step has run and held, and no done-wait is left.
    bool complete() const { return complete_; }
    // Run time at which the script became complete.
    double completedAt() const { return completedAt_; }
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }
    // Unscaled seconds since the first frame, which is at 0.
    double runTime() const { return runTime_; }

    // The run is over: a step it never reached fails the script.
    void endRun();

    // After the input module's beginFrame: a scripted press is seen in the frame it is made.
    int order() const override { return 1000; }
    void beginFrame() override;

private:
    struct Impl;
    void fail(std::size_t index, const std::string& message);
    // Asks a step that goes on how it stands; false when it has failed the script.
    bool advance(std::size_t index);
    Engine& engine_;
    std::unique_ptr<Impl> impl_;
    LogCapture log_;
    bool started_ = false;
    double base_ = 0;
    double runTime_ = 0;
    bool complete_ = false;
    double completedAt_ = 0;
    bool failed_ = false;
    std::string failure_;
};

// One headless run of the game on an engine: the start scene (named, else build index 0),
// the script's steps, the dump at the end. Returns the exit status: 0 when every step ran and
// held, 1 when a step failed (or was not reached, or the start scene or the dump failed),
// 2 for a malformed script or an unknown start scene. The engine is not shut down.
struct HeadlessRun {
    std::optional<double> seconds;
    std::optional<long long> frames;
    float frameTime = 1.0f / 60.0f;
    std::string scene;
    std::string script;
    std::string dump; // relative to the working directory
};
int runHeadless(Engine& engine, const HeadlessRun& run);

// The parts of a run that windowed runs share with headless ones. startRun loads the script
// (if any) and the start scene: 0, 1 when the start scene failed (the run goes on), 2 when the
// run cannot start. finishRun makes the script's end checks and writes the --dump.
int startRun(Engine& engine, const HeadlessRun& run, ScriptRunner*& runner);
int finishRun(Engine& engine, const HeadlessRun& run, ScriptRunner* runner, int status);
// Whether a run without a set length goes on for a script at this run time.
bool scriptWantsMoreFrames(const ScriptRunner& runner, double nextRunTime);

} // namespace engine
