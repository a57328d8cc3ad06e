// Interface fixtures built in code for the render tests and benchmarks: a main menu (a
// background, a title and three buttons with texts) and a HUD (a health bar slider, a cash
// text, a touch stick and a fire button) on a 1280×720 canvas. Positions are given from the
// canvas centre, so tests know where the layout puts each element.
#pragma once

#include "engine/core/engine.h"
#include "engine/math/math.h"
#include "engine/ui/rect_transform.h"

#include <string>
#include <vector>

namespace engine {
class Slider;
}

namespace engine::testing {

struct MenuFixture {
    GameObject* canvas = nullptr;
    std::vector<GameObject*> buttons; // Play, Settings, Quit
    std::vector<std::string> labels;
};

struct HudFixture {
    GameObject* canvas = nullptr;
    Slider* health = nullptr;
    GameObject* healthBar = nullptr;
    GameObject* stick = nullptr;
    GameObject* fire = nullptr;
};

inline const Color kMenuBackground{0.10f, 0.14f, 0.22f, 1.0f};
inline const Color kButtonColor{0.16f, 0.42f, 0.80f, 1.0f};
inline const Color kHealthBack{0.20f, 0.20f, 0.20f, 1.0f};
inline const Color kHealthFill{0.85f, 0.12f, 0.10f, 1.0f};

GameObject& makeUiCanvas(Engine& engine, const std::string& name);
GameObject& makeUiElement(Engine& engine, GameObject& parent, const std::string& name, Vec2 anchored,
                          Vec2 size);

MenuFixture buildMainMenu(Engine& engine);
HudFixture buildHud(Engine& engine, float health);

// The rect of an element in the 1280×720 screen, origin bottom-left.
Rect screenRectOf(GameObject& obj);

} // namespace engine::testing
