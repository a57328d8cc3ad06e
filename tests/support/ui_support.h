// Small builders for interface tests: a canvas over the 1280×720 headless screen and
// elements placed by their anchored position from the parent's centre.
#pragma once

#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "tests/support/test_world.h"

#include <string>

namespace engine::testing {

GameObject& makeCanvas(TestWorld& w, const std::string& name = "Canvas");
GameObject& makeElement(TestWorld& w, GameObject& parent, const std::string& name, Vec2 anchored, Vec2 size);

} // namespace engine::testing
