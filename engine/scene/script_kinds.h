// The runner's own kinds of steps and expectations as the registry takes them in: what each
// does and (in one table per file) what the script reader checks of it before anything runs.
// Internal to the scene module: scene_script_steps.cpp holds the registry and the steps,
// script_expectations.cpp the expectations.
#pragma once

#include "engine/scene/script_ext.h"

#include <string>
#include <vector>

namespace engine::script {

// What the script reader checks of a kind, in this order: the keys it allows, the keys that
// name a target ("@Path", "#Type"), the keys that need a non-empty string, then whatever else
// the kind asks of its values.
struct Rules {
    std::vector<const char*> keys;
    std::vector<const char*> targets;
    std::vector<const char*> strings;
    std::string (*more)(const Value&) = nullptr;
};

struct BuiltinKind {
    const char* key;
    StepFn run;
    Rules rules;
};

std::string checkRules(const Rules& rules, const Value& v);
std::string needString(const Value& obj, const char* key);
// File names of scripts stay inside their folder: relative, without "..".
bool safeRelativeFile(const std::string& name);
// An expectation as a step's value ("expect", "wait"): an object naming one kind, whose own
// check holds.
std::string checkExpectationValue(const Value& e, const char* key);

const std::vector<BuiltinKind>& builtinExpectations();

} // namespace engine::script
