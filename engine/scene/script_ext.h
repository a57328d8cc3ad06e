// Extending the headless script runner: modules register step kinds and expectation kinds
// by the key that names them in a script ({"click": "@Canvas/Play"} is the step "click";
// {"expect": {"text": ...}} is the expectation "text"). Registration happens at start-up.
// The steps see JSON values: this header declares nlohmann-json's types only, and a file that
// implements steps includes <nlohmann/json.hpp> itself.
#pragma once

#include "engine/reflect/types.h"
#include "engine/scene/targets.h"

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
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

using StepFn = std::function<Outcome(Context&, const nlohmann::json& step)>;
using ExpectFn = std::function<Outcome(Context&, const nlohmann::json& expectation)>;

// Checks a step (or an expectation) when the script is read: a non-empty text makes the
// script malformed (exit status 2) before anything runs.
using CheckFn = std::function<std::string(const nlohmann::json& step)>;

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

// Reflected values as JSON: the one conversion scene files, templates, assets, dumps, the
// set step and field expectations share. Enums are written by name and read by name or
// number; rotations are Euler degrees; references are target strings; templates are
// "template:NAME" (or the target string of a scene object used as one); assets "asset:NAME";
// events are lists of {"target", "op", "arg"} calls.
nlohmann::json valueToJson(const reflect::TypeInfo& type, const void* address);
// Reads a value into address; false with an error naming the nested place ("Orders[2].Quantity:
// expects an int, got \"x\"").
bool valueFromJson(const nlohmann::json& value, const reflect::TypeInfo& type, void* address,
                   ReferenceResolver& refs, std::string& error);
// A field of a component or record (owner as findFieldOf gives it); place names the field in
// errors. A property is written through its setter; a read-only one is an error.
bool fieldFromJson(const nlohmann::json& value, const reflect::FieldInfo& field, void* owner,
                   ReferenceResolver& refs, const std::string& place, std::string& error);
nlohmann::json fieldToJson(const reflect::FieldInfo& field, void* owner);
// Whether a value equals an expected JSON value: floats within 1e-4, enums by name or number,
// references by what the expected target resolves to, records by the fields given.
bool valueMatches(const reflect::TypeInfo& type, const void* address, const nlohmann::json& expected,
                  ReferenceResolver& refs, std::string& found);

// An operation picked for a call and its converted argument. The overload is told apart by
// the argument's kind; a component or object given where a Transform is expected resolves to
// its Transform, a component given where an object is expected to its object.
struct PreparedCall {
    const reflect::OpInfo* op = nullptr;
    void* owner = nullptr;
    std::shared_ptr<void> arg;   // null for an operation without argument
    bool passesEventArg = false; // takes the invoking event's own argument
    void invoke(const void* eventArg = nullptr) const;
};
// arg is null when the call gives no argument. eventArg is the argument type of the event the
// call is bound to (null when none, or outside events).
bool prepareCall(Object& target, const std::string& op, const nlohmann::json* arg, ReferenceResolver& refs,
                 const reflect::TypeInfo* eventArg, PreparedCall& out, std::string& error);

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
