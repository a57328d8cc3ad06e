// Extending the headless script runner: modules register step kinds and expectation kinds
// by the key that names them in a script ({"click": "@Canvas/Play"} is the step "click";
// {"expect": {"text": ...}} is the expectation "text"). Registration happens at start-up.
// A step reaches its module as a plain engine::Value (the step's object, "at" included), so a
// module that registers steps needs no JSON of its own.
#pragma once

#include "engine/core/value.h"
#include "engine/math/math.h"
#include "engine/reflect/types.h"
#include "engine/scene/targets.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
class GameObject;
class Component;
} // namespace engine

namespace engine::script {

// The runner's context lives as long as the runner, so a step's done or progress function may
// keep a reference to it.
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
    // The first such line's message, if one was logged.
    virtual std::optional<std::string> firstLogged(const std::string& text) const;
};

// What a step that goes on over several frames reports at the start of each later frame.
struct Progress {
    enum class State { Going, Done, Failed };
    State state = State::Going;
    // Failed: why. Going: where the step stands ("4.2 m left"), named if the run ends first.
    std::string message;

    static Progress going(std::string where = {}) { return {State::Going, std::move(where)}; }
    static Progress done() { return {State::Done, {}}; }
    static Progress failed(std::string why) { return {State::Failed, std::move(why)}; }
};

struct Outcome {
    bool ok = true;
    std::string message; // what was found, for a failed step
    // A step that goes on over several frames (a drag, a held button): the steps after it
    // that have no "at" wait until this returns true.
    std::function<bool()> done;
    // A step that goes on and may still fail (a wait, a walk): asked at the start of every
    // later frame until it is done or has failed; the steps after it that have no "at" wait
    // as for done. A failure fails the script as a failed step does; a step still going when
    // the run ends fails with its last message.
    std::function<Progress()> progress;

    static Outcome success() { return {}; }
    static Outcome failure(std::string why) { return {false, std::move(why), {}, {}}; }
    static Outcome going(std::function<Progress()> progress) { return {true, {}, {}, std::move(progress)}; }
};

using StepFn = std::function<Outcome(Context&, const Value& step)>;
using ExpectFn = std::function<Outcome(Context&, const Value& expectation)>;

// Checks a step (or an expectation) when the script is read: a non-empty text makes the
// script malformed (exit status 2) before anything runs.
using CheckFn = std::function<std::string(const Value& step)>;

// The first registration of a key stays; the runner's own kinds (call, set, load, dump,
// expect, wait; pref, log, active, field, position, scene, timescale, file, count) cannot be
// replaced.
void registerStep(const std::string& key, StepFn fn);
void registerExpectation(const std::string& key, ExpectFn fn);
void registerStep(const std::string& key, StepFn fn, CheckFn check);
void registerExpectation(const std::string& key, ExpectFn fn, CheckFn check);
// The keys a kind takes besides its own. A step that names one of them beside the kind stays
// of that kind even where the key also names another kind: {"button": "Run", "hold": 0} is a
// button press held for 0 s, not a "hold" step. The runner's own kinds declare theirs.
void declareStepKeys(const std::string& kind, std::vector<std::string> keys);
void declareExpectationKeys(const std::string& kind, std::vector<std::string> keys);
const StepFn* findStep(const std::string& key);
const ExpectFn* findExpectation(const std::string& key);
const CheckFn* findStepCheck(const std::string& key);
const CheckFn* findExpectationCheck(const std::string& key);
// The kind a step or an expectation names; empty with the reason ("unknown step kind", "the
// step names two kinds, ...") when it names none or several.
std::string stepKindOf(const Value& step, std::string& error);
std::string expectationKindOf(const Value& expectation, std::string& error);

// Helpers for the steps of other modules.
//
// Numbers and points as messages write them: the shortest decimal that reads back as the
// same float ("0.1", "-14.25"), so a message names the value exactly.
std::string numberText(float value);
std::string pointText(Vec3 p); // "[1.5, 0, -20]"
// A point given as a target ("@City/Supplier": the object's world position) or as [x, y, z].
// The check for the script reader: empty when the value has one of the two forms.
std::string checkTargetOrPoint(const Value& value, const char* key);
// The point; empty with an error when the target does not resolve to a scene object.
std::optional<Vec3> pointOf(Context& ctx, const Value& value, std::string& error);
// How a step names the value in messages: the target string or the point.
std::string pointName(const Value& value);
// An optional number of seconds or metres, 0 or more: the check names the key ("\"timeout\" is
// seconds, 0 or more"), the read gives the fallback when the key is absent.
std::string checkOptionalNumber(const Value& step, const char* key, const char* what);
double numberOr(const Value& step, const char* key, double fallback);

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
