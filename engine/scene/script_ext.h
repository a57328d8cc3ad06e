// Extending the headless script runner: modules register step kinds and expectation kinds
// by the key that names them in a script ({"click": "@Canvas/Play"} is the step "click";
// {"expect": {"text": ...}} is the expectation "text"). Registration happens at start-up.
// Only .cpp files include this header (it brings nlohmann-json).
#pragma once

#include "engine/reflect/types.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace engine {
class Engine;
class GameObject;
class Component;
} // namespace engine

namespace engine::script {

// What a target string ("@City/Supplier", "@Player#Animator", "#UIManager.MissionRewardTxt",
// "#LevelSelection.levelButttons[0]") resolved to. object is the scene object the target ends
// at (for a component or a reference to one: its object); component is set when it ends at a
// component; type/address describe the value when it ends at a field or list item.
struct Resolved {
    GameObject* object = nullptr;
    Component* component = nullptr;
    const reflect::TypeInfo* type = nullptr;
    void* address = nullptr;
    std::shared_ptr<void> holder; // keeps a property's temporary value alive
};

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

void registerStep(const std::string& key, StepFn fn);
void registerExpectation(const std::string& key, ExpectFn fn);
const StepFn* findStep(const std::string& key);
const ExpectFn* findExpectation(const std::string& key);

} // namespace engine::script
