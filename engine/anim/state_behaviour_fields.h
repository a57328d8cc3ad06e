// Giving state callbacks their authored field values: the graph reader checks them once
// when it reads a graph, and every animator's own instance gets them when it is made.
// Internal to the animation module.
#pragma once

#include "engine/anim/animator_controller.h"

#include <string>

namespace engine {

class Component;

// Writes the authored field values (JSON text) into a fresh instance of its type; false with
// an error naming the field, prefixed by where, when a value does not fit.
bool applyStateBehaviourFields(const AuthoredStateBehaviour& authored, Component& instance,
                               const std::string& where, std::string& error);

} // namespace engine
