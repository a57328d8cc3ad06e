// Extending the headless script runner: modules register step kinds and expectation kinds
// by the key that names them in a script ({"click": "@Canvas/Play"} is the step "click";
// {"expect": {"text": ...}} is the expectation "text"). Registration happens at start-up.
// A step reaches its module as a plain engine::Value (the step's object, "at" included), so a
// module that registers steps needs no JSON of its own.
#pragma once

#include "engine/core/value.h"
#include "engine/reflect/types.h"
#include "engine/scene/targets.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Engine;
class GameObject;
class Component;
} // namespace engine

namespace engine::script {

class Context {
public:
    virtual ~Context() = default;
    virtual Engine& engine() = 0;
    // Empty with an error text ("no object at @City/Shop") when the target does not resolve.
    virtual std::optional<Resolved> resolve(const std::string& target, std::string& error) = 0;
    // A file name of a step, relative to the script file's folder.
    virtual std::string resolveFile(const std::string& name) const = 0;
    // Seconds of unscaled run time since the first frame (which is at 0).
    virtual double runTime() const = 0;
    // Whether a line whose message contains text has been logged in this run.
    virtual bool logged(const std::string& text) const;
};

struct Outcome {
    bool ok = true;
    std::string message; // what was found, for a failed step
    // A step that goes on over several frames (a drag, a held button): the steps after it
    // that have no "at" wait until this returns true.
    std::function<bool()> done;

    static Outcome success() { return {}; }
    static Outcome failure(std::string why) { return {false, std::move(why), {}}; }
};

using StepFn = std::function<Outcome(Context&, const Value& step)>;
using ExpectFn = std::function<Outcome(Context&, const Value& expectation)>;

// Checks a step (or an expectation) when the script is read: a non-empty text makes the
// script malformed (exit status 2) before anything runs.
using CheckFn = std::function<std::string(const Value& step)>;

// The first registration of a key stays; the runner's own kinds (call, set, load, dump,
// expect; pref, log, active, field, position, scene, timescale, file) cannot be replaced.
void registerStep(const std::string& key, StepFn fn);
void registerExpectation(const std::string& key, ExpectFn fn);
void registerStep(const std::string& key, StepFn fn, CheckFn check);
void registerExpectation(const std::string& key, ExpectFn fn, CheckFn check);
const StepFn* findStep(const std::string& key);
const ExpectFn* findExpectation(const std::string& key);
const CheckFn* findStepCheck(const std::string& key);
const CheckFn* findExpectationCheck(const std::string& key);

} // namespace engine::script

namespace engine {

// A script context as a reference resolver (targets in the loaded scenes).
class ContextResolver final : public ReferenceResolver {
public:
    explicit ContextResolver(script::Context& ctx) : ctx_(ctx) {}
    Engine& engine() override { return ctx_.engine(); }
    Object* resolveReference(const std::string& text, std::string& error) override;

private:
    script::Context& ctx_;
};

} // namespace engine
