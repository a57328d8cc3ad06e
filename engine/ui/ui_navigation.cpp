// The menu focus of the event system (ui_system.h): keyboard and gamepad moves between the
// controls a player can reach, presses, slider steps and the back button of the open panel.
#include "engine/core/game_object.h"
#include "engine/ui/cancel_target.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {

// Climbs from g to the first active Selectable at or above it, so a hit on a label inside a button
// counts for the button. Null gives null.
Selectable* selectableOf(GameObject* g) {
    for (; g; g = g->parent())
        for (const auto& c : g->components())
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->isActiveAndEnabled())
                return s;
    return nullptr;
}

Vec2 centreOf(GameObject& g) {
    const RectTransform* rt = g.getComponent<RectTransform>();
    return rt ? rt->screenCenter() : Vec2(0.0f);
}

} // namespace

std::vector<GameObject*> UiSystem::reachableControls() {
    std::vector<GameObject*> out;
    // A copy, because raycast below calls drawOrder() too, and a rebuild there would change the
    // vector under this loop.
    const std::vector<Graphic*> order = drawOrder();
    for (Graphic* g : order) {
        if (!g->isActiveAndEnabled())
            continue;
        auto* s = dynamic_cast<Selectable*>(g->gameObject().getComponent<Selectable>());
        if (!s || !s->isInteractable())
            continue;
        GameObject& obj = g->gameObject();
        if (std::find(out.begin(), out.end(), &obj) != out.end())
            continue;
        const auto hit = raycast(centreOf(obj));
        // The graphic hit may belong to a child, so the comparison is between Selectables, not
        // objects.
        if (hit && selectableOf(hit->object) == s)
            out.push_back(&obj);
    }
    return out;
}

GameObject* UiSystem::selected() {
    GameObject* s = selected_.get();
    if (!s)
        return nullptr;
    // Reach is worked out afresh at each call. A covered selection gives null but stays in
    // selected_, so it counts again once it is uncovered.
    const std::vector<GameObject*> reach = reachableControls();
    return std::find(reach.begin(), reach.end(), s) != reach.end() ? s : nullptr;
}

void UiSystem::select(GameObject* control) {
    selected_ = control;
    focusShown_ = control != nullptr;
}

void UiSystem::navigate(Vec2 direction) {
    const std::vector<GameObject*> reach = reachableControls();
    GameObject* current = selected_.get();
    if (current && std::find(reach.begin(), reach.end(), current) == reach.end())
        current = nullptr;
    if (!current) {
        // The first move shows the focus on the control nearest the top-left corner.
        GameObject* best = nullptr;
        float bestScore = std::numeric_limits<float>::max();
        for (GameObject* g : reach) {
            const Vec2 c = centreOf(*g);
            // The lowest score wins and height counts four times as much as x: (100, 700) scores
            // -2700 and beats (300, 720) with -2580.
            const float score = -c.y * 4.0f + c.x;
            if (score < bestScore) {
                bestScore = score;
                best = g;
            }
        }
        select(best);
        return;
    }
    // After the mouse has hidden the focus, the next move only brings it back where it was.
    if (!focusShown_) {
        focusShown_ = true;
        return;
    }
    const float len = glm::length(direction);
    // submit() passes a zero direction to show the focus without moving it.
    if (len < 1e-4f)
        return;
    direction /= len;
    if (auto* slider = current->getComponent<Slider>(); slider && std::abs(direction.x) > std::abs(direction.y)) {
        // A range of 0 to 5 moves by 0.5 a step. Mostly vertical moves skip this branch and can
        // leave the slider.
        const float step = slider->wholeNumbers() ? 1.0f : (slider->maxValue() - slider->minValue()) / 10.0f;
        slider->setValue(slider->value() + (direction.x > 0.0f ? step : -step));
        return;
    }
    const Vec2 from = centreOf(*current);
    GameObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (GameObject* g : reach) {
        if (g == current)
            continue;
        const Vec2 d = centreOf(*g) - from;
        const float along = glm::dot(d, direction);
        if (along <= 1.0f)
            continue;
        // Sideways distance from the line of travel, by the cross product. The test below admits
        // about 63 degrees to either side.
        const float across = std::abs(d.x * direction.y - d.y * direction.x);
        if (across > along * 2.0f)
            continue;
        // Distance off the line counts double: moving right, an offset of (100, 0) scores 100 and
        // beats (60, 30) with 120.
        const float score = along + across * 2.0f;
        if (score < bestScore) {
            bestScore = score;
            best = g;
        }
    }
    if (best)
        selected_ = best;
}

void UiSystem::submit() {
    GameObject* current = selected();
    if (!current || !focusShown_) {
        navigate(Vec2(0.0f));
        return;
    }
    if (auto* b = current->getComponent<Button>())
        b->press();
}

void UiSystem::cancel() {
    const std::vector<Graphic*> order = drawOrder();
    // Goes from the topmost graphic down and climbs the parents of each. A target whose button
    // cannot be pressed is passed over. The press ends the search, since it may change the very
    // objects this list points to.
    for (std::size_t i = order.size(); i-- > 0;) {
        for (GameObject* g = &order[i]->gameObject(); g; g = g->parent()) {
            auto* t = g->getComponent<CancelTarget>();
            if (!t || !t->isActiveAndEnabled())
                continue;
            Button* b = t->button.get();
            if (b && b->isInteractable()) {
                b->press();
                return;
            }
        }
    }
}

} // namespace engine
