// The traffic kit's pieces the kills of traffic reach: its per-AI clean-up component
// ("AICleanup": the AI's recorded root, whose removal unregisters it from the live counters)
// and the pedestrians' controller ("AICharacterControl"). They are found by their registered
// class names, so the kills work on an AI whichever of the kit's pieces it carries: a car
// placed by hand without a clean-up is simply removed itself.
//
// The counters are never lowered here: the kit's clean-up unregisters, once, when the root it
// records is destroyed, and the live counts fall by one then.
#pragma once

#include <string_view>

namespace engine {
class Component;
class GameObject;
} // namespace engine

namespace game::traffic {

// The first live component on the object whose registered class is `className` or derives
// from it; null when there is none.
engine::Component* findByClass(const engine::GameObject& obj, std::string_view className);

// The AI's root as the clean-up component on `obj` records it; null when `obj` has no clean-up
// or the root it recorded has gone.
engine::GameObject* recordedRoot(const engine::GameObject& obj);

// Removes the AI `obj` belongs to: its recorded root, or `obj` itself when nothing is recorded.
// Asking twice does no harm (the removal is carried out once, at the end of the frame).
void removeAI(engine::GameObject& obj);

} // namespace game::traffic
