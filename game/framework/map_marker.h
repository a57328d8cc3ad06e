// MapMarker: how an object opts in to the map. Content puts one on whatever the player should
// find (a shop, a parked car the player can take, an enemy car of a chase, enemies on foot);
// game code switches `Shown` and `Target` to follow the game's state (the dealer mode's
// adapter does so for its customers and supplier). A marker counts while its object is active
// and the component enabled; switched off, its blip goes.
//
// Target choice (chooseMapTarget): the mission's objective, when one is set, wins; otherwise
// among the shown markers that are targets, the highest TargetPriority, and of those the
// nearest to the player.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace game {

enum class MapMarkerKind { Objective, Customer, Supplier, Enemy, Car, Place };

class MapMarker : public engine::Behaviour {
public:
    MapMarkerKind Kind = MapMarkerKind::Place;
    engine::Color Color{1.0f, 1.0f, 1.0f, 1.0f};
    // Beyond the minimap's edge: held on the edge pointing the way, or hidden.
    bool StickToEdge = true;
    // Metres from the player within which it shows (0: at any distance), as enemies in range.
    float Range = 0.0f;
    bool Shown = true;
    // Whether the route may lead to it, and how much it matters against the other targets.
    bool Target = false;
    int TargetPriority = 0;
    // What the HUD calls it ("Customer", "Supplier"); empty: the object's name.
    std::string Label;

    void onEnable() override;
    void onDisable() override;

    // For authored events: an enemy's death hides its blip.
    void Show() { Shown = true; }
    void Hide() { Shown = false; }

    std::string displayName() const;
    // The markers of active objects, in the order they were switched on.
    static std::vector<MapMarker*> all();
    // The colour a kind takes when content leaves the marker white.
    static engine::Color kindColor(MapMarkerKind kind);
};

// One candidate of the target choice: where it is and how it ranks.
struct MapTargetCandidate {
    engine::Vec3 position{0.0f};
    int priority = 0;
    int index = 0; // the caller's own number for it
};

// The index of the chosen candidate (see above), or nothing. An objective wins over all.
std::optional<int> chooseMapTarget(engine::Vec3 player, std::span<const MapTargetCandidate> candidates,
                                   std::optional<int> objective = std::nullopt);

} // namespace game
