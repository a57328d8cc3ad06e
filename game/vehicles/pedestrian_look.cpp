/*
 * Gives one pedestrian its looks in a single pass in awake: colours first, then build and height,
 * then clothing. Each draw comes from the traffic system's random stream, so the order of the
 * draws matters. Adding, dropping or moving one shifts the results that follow it for the same
 * seed.
 */
#include "game/vehicles/pedestrian_look.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"
#include "engine/render/skeleton_figure.h"
#include "engine/traffic/traffic_system.h"

#include <algorithm>
#include <set>

namespace game {

using namespace engine;

namespace {

// An empty palette has no valid index, so it returns before drawing and uses no number from the
// stream.
void pick(Random& random, const std::vector<Color>& palette, Color& into) {
    if (!palette.empty())
        into = palette[static_cast<std::size_t>(random.range(0, static_cast<int>(palette.size())))];
}

// Takes the bounds in either order: (1.08, 0.92) gives the same range as (0.92, 1.08).
float between(Random& random, Vec2 range) {
    return random.range(std::min(range.x, range.y), std::max(range.x, range.y));
}

} // namespace

void PedestrianLook::awake() {
    // The traffic's stream: the people of the street do not change the game's other chances.
    Random& random = gameObject().engine().subsystem<TrafficSystem>().random();
    if (!figure)
        figure = gameObject().getComponentInChildren<SkeletonFigure>(true);
    if (SkeletonFigure* f = figure.get()) {
        pick(random, skinColors, f->skinColor);
        pick(random, hairColors, f->hairColor);
        pick(random, shirtColors, f->shirtColor);
        pick(random, trousersColors, f->trousersColor);
        pick(random, shoesColors, f->shoesColor);
        f->build = between(random, build);
        const float h = between(random, height);
        // A height of zero or below keeps the template's scale, as scaling by it would flatten or
        // mirror the figure.
        if (h > 0.0f)
            f->transform().setLocalScale(Vec3(h));
    }
    std::set<int> worn;
    for (const PedestrianClothing& c : clothes) {
        GameObject* item = c.item.get();
        if (!item)
            continue;
        // Earlier entries win a group. With two items of group 1 at chance 0.3, the second is worn
        // with chance 0.7 * 0.3 = 0.21.
        const bool free = c.group == 0 || !worn.contains(c.group);
        const bool on = free && random.value() < c.chance;
        if (on && c.group != 0)
            worn.insert(c.group);
        item->setActive(on);
    }
}

KARVOSSA_REFLECT(PedestrianLook) {
    reflect::Record<PedestrianClothing>("PedestrianClothing")
        .field("item", &PedestrianClothing::item)
        .field("chance", &PedestrianClothing::chance)
        .field("group", &PedestrianClothing::group);
    reflect::Class<PedestrianLook>("PedestrianLook")
        .base<Behaviour>()
        .field("figure", &PedestrianLook::figure)
        .field("skinColors", &PedestrianLook::skinColors)
        .field("hairColors", &PedestrianLook::hairColors)
        .field("shirtColors", &PedestrianLook::shirtColors)
        .field("trousersColors", &PedestrianLook::trousersColors)
        .field("shoesColors", &PedestrianLook::shoesColors)
        .field("height", &PedestrianLook::height)
        .field("build", &PedestrianLook::build)
        .field("clothes", &PedestrianLook::clothes);
}

} // namespace game
