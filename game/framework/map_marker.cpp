/*
 * Keeps a shared list of the enabled markers and picks the candidate a route should lead to.
 * onEnable adds a marker, onDisable removes it, and all() hands out the live ones. chooseMapTarget
 * does not read that list: it ranks just the candidates its caller passes in.
 */
#include "game/framework/map_marker.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"

#include <algorithm>
#include <limits>

namespace game {

using namespace engine;

namespace {
// Refs, so that a marker whose engine went away without switching it off reads as gone.
std::vector<Ref<MapMarker>>& registry() {
    static std::vector<Ref<MapMarker>> markers;
    return markers;
}
} // namespace

void MapMarker::onEnable() {
    auto& list = registry();
    std::erase_if(list, [](const Ref<MapMarker>& m) { return !m; });
    // A marker already listed is not added twice, so all() returns it once.
    if (std::find_if(list.begin(), list.end(), [this](const Ref<MapMarker>& m) { return m.get() == this; }) ==
        list.end())
        list.emplace_back(this);
}

void MapMarker::onDisable() {
    std::erase_if(registry(), [this](const Ref<MapMarker>& m) { return !m || m.get() == this; });
}

// Returns a new vector, so markers may switch on or off while a caller walks it. The pointers own
// nothing and should not be kept beyond the markers' lives.
std::vector<MapMarker*> MapMarker::all() {
    std::vector<MapMarker*> out;
    out.reserve(registry().size());
    for (const Ref<MapMarker>& m : registry())
        if (MapMarker* p = m.get())
            out.push_back(p);
    return out;
}

std::string MapMarker::displayName() const {
    return Label.empty() ? gameObject().name : Label;
}

Color MapMarker::kindColor(MapMarkerKind kind) {
    switch (kind) {
    case MapMarkerKind::Objective:
        return {1.0f, 0.84f, 0.15f, 1.0f};
    case MapMarkerKind::Customer:
        return {0.25f, 0.85f, 0.35f, 1.0f};
    case MapMarkerKind::Supplier:
        return {0.30f, 0.65f, 1.0f, 1.0f};
    case MapMarkerKind::Enemy:
        return {0.92f, 0.18f, 0.15f, 1.0f};
    case MapMarkerKind::Car:
        return {0.85f, 0.85f, 0.90f, 1.0f};
    // Place takes the colour after the switch, as would a value outside the enum.
    case MapMarkerKind::Place:
        break;
    }
    return {0.95f, 0.55f, 0.90f, 1.0f};
}

std::optional<int> chooseMapTarget(Vec3 player, std::span<const MapTargetCandidate> candidates,
                                   std::optional<int> objective) {
    // Passed through as it is, without a check that a candidate carries this index.
    if (objective)
        return objective;
    const MapTargetCandidate* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const MapTargetCandidate& c : candidates) {
        // Heights are dropped, so a target 10 m away on the ground and 30 m up counts as 10 m.
        const float d = distance(Vec3(player.x, 0.0f, player.z), Vec3(c.position.x, 0.0f, c.position.z));
        // With priority 1 at 5 m, 2 at 80 m and 2 at 40 m, best moves to each in turn and ends on
        // the third. On a full tie the earlier candidate stays.
        if (!best || c.priority > best->priority || (c.priority == best->priority && d < bestDistance)) {
            best = &c;
            bestDistance = d;
        }
    }
    return best ? std::optional<int>(best->index) : std::nullopt;
}

KARVOSSA_REFLECT(MapMarkerKind) {
    // These numbers must match the order of the enum in the header.
    reflect::Enum<MapMarkerKind>(
        "MapMarkerKind",
        {{"Objective", 0}, {"Customer", 1}, {"Supplier", 2}, {"Enemy", 3}, {"Car", 4}, {"Place", 5}});
}

KARVOSSA_REFLECT(MapMarker) {
    reflect::Class<MapMarker>("MapMarker")
        .base<Behaviour>()
        .field("Kind", &MapMarker::Kind)
        .field("Color", &MapMarker::Color)
        .field("StickToEdge", &MapMarker::StickToEdge)
        .field("Range", &MapMarker::Range)
        .field("Shown", &MapMarker::Shown)
        .field("Target", &MapMarker::Target)
        .field("TargetPriority", &MapMarker::TargetPriority)
        .field("Label", &MapMarker::Label)
        .op("Show", &MapMarker::Show)
        .op("Hide", &MapMarker::Hide);
}

} // namespace game
