/*
 * Runs the HUD map, the route to the current target and the marker over it in the 3D view. update
 * handles the map button alone; lateUpdate does the rest in a fixed order. updateTarget picks the
 * target and refreshes guide_, then updateView and fillBlips copy the result to the maps, and
 * updateScreenMarker places the marker. These later steps read targetPosition_, targetMarker_,
 * hasTarget_ and guide_ as updateTarget left them, so it has to run first. Without an active
 * player the frame clears the route and hides the marker instead.
 */
#include "game/framework/minimap.h"

#include "engine/camera/camera.h"
#include "engine/city/city_builder.h"
#include "engine/city/map_view.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/nav/nav_system.h"
#include "engine/platform/player_settings.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/framework/full_map.h"
#include "game/framework/game_manager.h"
#include "game/framework/instance.h"
#include "game/framework/map_marker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace game {

using namespace engine;

Ref<Minimap> Minimap::s_instance;

namespace {

// Degrees from +z towards +x, with height ignored: a forward of (1, 0, 0) gives atan2(1, 0), which
// is 90.
float yawOf(Vec3 forward) {
    return std::atan2(forward.x, forward.z) * kRad2Deg;
}

// White means "no colour of its own", so such a marker takes the colour of its kind.
Color markerColor(const MapMarker& m) {
    return m.Color == Color::white() ? MapMarker::kindColor(m.Kind) : m.Color;
}

// Height is left out: (0, 0, 0) and (3, 10, 4) are 5 apart.
float flatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

} // namespace

Minimap* Minimap::Instance() {
    return registeredOrFound(s_instance);
}

void Minimap::awake() {
    // While the slot is filled, a second minimap that wakes does not take it over.
    if (!s_instance)
        s_instance = this;
}

void Minimap::onDestroy() {
    // Only the registered minimap empties the slot, so destroying a duplicate leaves the real one
    // reachable.
    if (s_instance.get() == this)
        s_instance = nullptr;
}

void Minimap::SetObjectiveTarget(Transform* target) {
    // Only stored here; updateTarget reads it in the next lateUpdate and skips it while its object
    // is inactive.
    objective_ = target;
}

void Minimap::ClearObjectiveTarget() {
    objective_ = nullptr;
}

void Minimap::update() {
    // "Map" is bound in the contexts of play only, so menus and cut-scenes never open it.
    FullMap* full = FullScreen.get();
    // A time scale of zero blocks the button, so the map cannot be opened while time stands still.
    if (full && !full->IsOpen() && Time::timeScale() > 0.0f && Input::getButtonDown("Map"))
        full->Open();
}

void Minimap::lateUpdate() {
    GameManager* gm = GameManager::Instance();
    Transform* player = gm ? gm->playerTransform() : nullptr;
    // The route on the small map is cleared here by hand, because fillBlips, which normally
    // rewrites it, does not run on this path.
    if (!player || !player->gameObject().activeInHierarchy()) {
        guide_.clear();
        hasTarget_ = false;
        TargetName.clear();
        RouteState = "None";
        updateScreenMarker(false);
        if (MapView* v = View.get())
            v->route.clear();
        return;
    }
    const Vec3 at = player->position();
    const float dt = Time::deltaTime();
    // The first frame has no earlier position to compare with, and a zero dt would divide by zero.
    if (hasLastPlayer_ && dt > 0.0f) {
        // Smoothed, so a jump of the player (a warp, a respawn) does not throw the zoom out.
        const float v = std::min(flatDistance(at, lastPlayer_) / dt, 60.0f);
        // Moves part of the way to the new speed: with dt 0.02 the share is 0.04, so a warp capped
        // at 60 m/s lifts a speed of 0 to only 2.4. The cap of 1 on the share stops an overshoot
        // when a frame lasts longer than half a second.
        speed_ += (v - speed_) * std::min(1.0f, dt * 2.0f);
    }
    lastPlayer_ = at;
    hasLastPlayer_ = true;

    const Camera* cam = Camera::main(gameObject().engine());
    // Without a main camera the map turns with the player's own facing.
    const float cameraYaw = cam ? yawOf(cam->transform().forward()) : yawOf(player->forward());
    updateTarget(at);
    updateView(at, yawOf(player->forward()), cameraYaw);
    // Filled separately from updateView, which returns early when the player has hidden the
    // minimap; the full map must stay current even then.
    if (FullMap* full = FullScreen.get())
        if (full->IsOpen())
            if (MapView* big = full->View.get())
                fillBlips(*big, at, yawOf(player->forward()));
    updateScreenMarker(hasTarget_);
}

// Gathers candidates, lets chooseMapTarget pick one, then gives guide_ the target and a route
// finder that suits walking or driving. The public fields are refreshed from the outcome at the
// end.
void Minimap::updateTarget(Vec3 player) {
    // The candidates: the objective, else every shown marker that is a target.
    std::vector<MapTargetCandidate> candidates;
    // This one list serves both the loop and the lookup after the choice, since a candidate is
    // known by its index in it.
    std::vector<MapMarker*> markers = MapMarker::all();
    std::optional<int> objective;
    if (objective_ && objective_->gameObject().activeInHierarchy())
        objective = -1;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const MapMarker* m = markers[i];
        if (m->enabled() && m->Shown && m->Target)
            candidates.push_back({m->transform().position(), m->TargetPriority, static_cast<int>(i)});
    }
    const std::optional<int> chosen = chooseMapTarget(player, candidates, objective);
    // Stays null when the objective is chosen; fillBlips takes that as the sign to draw a blip for
    // the bare position.
    targetMarker_ = nullptr;
    hasTarget_ = chosen.has_value();
    // A negative choice is the -1 given above, so objective_ was present and active in this same
    // call.
    if (chosen && *chosen < 0) {
        targetPosition_ = objective_->position();
        TargetName = objective_->gameObject().name;
    } else if (chosen) {
        MapMarker* m = markers[static_cast<std::size_t>(*chosen)];
        targetMarker_ = m;
        targetPosition_ = m->transform().position();
        TargetName = m->displayName();
    } else {
        TargetName.clear();
    }

    Engine& engine = gameObject().engine();
    const bool driving = Driving || engine.subsystem<InputSystem>().baseContext() == "InCar";
    // A lane route makes no sense on foot, nor a foot route in a car, so the old one is dropped at
    // the switch.
    if (driving != wasDriving_) {
        guide_.clear(); // a new kind of route
        wasDriving_ = driving;
    }
    RouteFinder finder;
    if (driving) {
        if (const CityLayout* city = CityBuilder::current(engine))
            finder = [city](Vec3 from, Vec3 to) { return laneRoute(city->lanes, from, to); };
    } else {
        NavSystem& nav = engine.subsystem<NavSystem>();
        finder = [&nav](Vec3 from, Vec3 to) { return footRoute(nav.mesh(), from, to, kNavAllAreas); };
    }
    // Reached when driving with no current city: the finder is still empty, and this one answers
    // every search with NoRoute.
    if (!finder)
        finder = [](Vec3, Vec3) { return RoutePlan{RouteStatus::NoRoute, {}, 0.0f}; };
    // An empty optional tells the guide that there is nothing to lead to.
    guide_.update(player, hasTarget_ ? std::optional<Vec3>(targetPosition_) : std::nullopt, Time::time(),
                  finder);
    RouteSearches = guide_.searches();
    RouteLength = guide_.length();
    // Straight and horizontal, while RouteLength follows the bends of the route.
    TargetDistance = hasTarget_ ? flatDistance(player, targetPosition_) : 0.0f;
    RouteState = guide_.status() == RouteStatus::Found     ? "Found"
                 : guide_.status() == RouteStatus::NoRoute ? "NoRoute"
                                                           : "None";
}

// Zoom grows with the smoothed speed. With the default fields, 26 m/s shows 150 + (26 - 6) * 8 =
// 310 metres across, and the limit of 420 is reached at 39.75 m/s.
void Minimap::updateView(Vec3 player, float playerYaw, float cameraYaw) {
    MapView* view = View.get();
    if (!view)
        return;
    Engine& engine = gameObject().engine();
    const PlayerSettings& settings = engine.subsystem<PlayerSettingsStore>().values();
    // Applied before the early return below, so that the setting can bring a hidden map back as
    // well as hide it.
    if (view->gameObject().activeSelf() != settings.minimapShown)
        view->gameObject().setActive(settings.minimapShown);
    if (!settings.minimapShown)
        return;
    // One number sets both sides: a Size of 230 with a player setting of 1.5 gives 345 by 345.
    if (RectTransform* rt = view->rectTransform())
        if (rt->sizeDelta() != Vec2(Size * settings.minimapSize))
            rt->setSizeDelta(Vec2(Size * settings.minimapSize));
    // Tried each frame until a city exists, since the view may be running before there is one.
    if (!view->map())
        if (const CityLayout* city = CityBuilder::current(engine))
            view->setMap(&city->map);

    // A run (about 6 m/s) keeps the walking zoom; faster widens it.
    view->metresAcross =
        std::clamp(FootZoom + std::max(0.0f, speed_ - 6.0f) * ZoomPerSpeed, FootZoom, MaxZoom);
    view->centre = {player.x, player.z};
    view->heading = settings.minimapNorthUp ? 0.0f : cameraYaw;

    fillBlips(*view, player, playerYaw);
}

// Rebuilds the blips and route of one view from nothing, so the same code serves the small and the
// full map. Later blips lie over earlier ones.
void Minimap::fillBlips(MapView& view, Vec3 player, float playerYaw) const {
    view.blips.clear();
    for (MapMarker* m : MapMarker::all()) {
        if (!m->enabled() || !m->Shown)
            continue;
        const Vec3 p = m->transform().position();
        // A Range of zero or less means no limit; a Range of 50 drops a marker 60 metres away,
        // even if it is the target.
        if (m->Range > 0.0f && flatDistance(p, player) > m->Range)
            continue;
        MapBlip b;
        b.position = {p.x, p.z};
        b.color = markerColor(*m);
        b.stickToEdge = m->StickToEdge;
        b.shape = m->Kind == MapMarkerKind::Car ? BlipShape::Square : BlipShape::Dot;
        b.size = m->Kind == MapMarkerKind::Enemy ? 8.0f : 11.0f;
        // Comes after the choice by kind so that it overrides shape and size; the marker's colour
        // is kept.
        if (m == targetMarker_.get()) {
            b.shape = BlipShape::Diamond;
            b.size = 14.0f;
        }
        view.blips.push_back(b);
    }
    // The objective is a plain transform with no marker in the loop above, so its blip is made
    // here.
    if (hasTarget_ && !targetMarker_) {
        MapBlip b;
        b.position = {targetPosition_.x, targetPosition_.z};
        b.color = MapMarker::kindColor(MapMarkerKind::Objective);
        b.shape = BlipShape::Diamond;
        b.size = 14.0f;
        view.blips.push_back(b);
    }
    // The player last, over everything.
    MapBlip me;
    me.position = {player.x, player.z};
    me.shape = BlipShape::Arrow;
    me.heading = playerYaw;
    me.size = 16.0f;
    me.color = {1.0f, 1.0f, 1.0f, 1.0f};
    view.blips.push_back(me);

    view.route.clear();
    for (const Vec3& p : guide_.points())
        view.route.push_back({p.x, p.z});
}

// The label shows only when a target exists and its search failed; having no target at all is not
// "no route".
void Minimap::updateScreenMarker(bool hasTarget) {
    const bool noRoute = hasTarget && guide_.status() == RouteStatus::NoRoute;
    if (GameObject* label = NoRouteLabel.get())
        if (label->activeSelf() != noRoute)
            label->setActive(noRoute);
    RectTransform* marker = TargetMarker.get();
    if (!marker)
        return;
    const Camera* cam = hasTarget ? Camera::main(gameObject().engine()) : nullptr;
    Vec3 screen(0.0f);
    bool show = false;
    if (cam) {
        // Aims 2.3 units above the target's position so the marker floats over it.
        screen = cam->worldToScreenPoint(targetPosition_ + Vec3(0.0f, 2.3f, 0.0f));
        const float w = static_cast<float>(cam->pixelWidth()), h = static_cast<float>(cam->pixelHeight());
        // In front of the camera it stays on the screen, held inside its edges when the target
        // is off to a side, so the distance can always be read.
        show = screen.z > 0.0f && w > 0.0f && h > 0.0f;
        // At most a tenth of the shorter side, so the lower bound of the clamps never passes the
        // upper one: 1920 by 1080 gives 48, 400 by 300 gives 30.
        const float margin = std::min(48.0f, std::min(w, h) * 0.1f);
        screen.x = std::clamp(screen.x, margin, w - margin);
        screen.y = std::clamp(screen.y, margin, h - margin);
    }
    if (marker->gameObject().activeSelf() != show)
        marker->gameObject().setActive(show);
    if (!show)
        return;
    marker->transform().setPosition({screen.x, screen.y, 0.0f});
    if (Text* t = DistanceText.get()) {
        char buf[32];
        // Rounds to whole metres: 41.6 is shown as "42 m".
        std::snprintf(buf, sizeof buf, "%.0f m", TargetDistance);
        t->text = buf;
    }
}

// Makes a new path search at each call. A drawn route of 120 against a fresh path of 100 gives
// 1.2; a missing player, route or path gives 0, which also avoids a division by zero.
float Minimap::routeToPathRatio() const {
    if (!hasTarget_ || guide_.status() != RouteStatus::Found || RouteLength <= 0.0f)
        return 0.0f;
    GameManager* gm = GameManager::Instance();
    Transform* player = gm ? gm->playerTransform() : nullptr;
    if (!player)
        return 0.0f;
    const RoutePlan fresh = footRoute(gameObject().engine().subsystem<NavSystem>().mesh(), player->position(),
                                      targetPosition_, kNavAllAreas);
    return fresh.status == RouteStatus::Found && fresh.length > 0.0f ? RouteLength / fresh.length : 0.0f;
}

KARVOSSA_REFLECT(Minimap) {
    reflect::Class<Minimap>("Minimap")
        .base<Behaviour>()
        .field("View", &Minimap::View)
        .field("TargetMarker", &Minimap::TargetMarker)
        .field("DistanceText", &Minimap::DistanceText)
        .field("NoRouteLabel", &Minimap::NoRouteLabel)
        .field("FullScreen", &Minimap::FullScreen)
        .field("FootZoom", &Minimap::FootZoom)
        .field("MaxZoom", &Minimap::MaxZoom)
        .field("ZoomPerSpeed", &Minimap::ZoomPerSpeed)
        .field("Size", &Minimap::Size)
        .field("Driving", &Minimap::Driving)
        .field("TargetName", &Minimap::TargetName)
        .field("RouteState", &Minimap::RouteState)
        .field("RouteLength", &Minimap::RouteLength)
        .field("TargetDistance", &Minimap::TargetDistance)
        .field("RouteSearches", &Minimap::RouteSearches)
        .property("RouteToPathRatio", &Minimap::routeToPathRatio)
        .op("SetObjectiveTarget", &Minimap::SetObjectiveTarget)
        .op("ClearObjectiveTarget", &Minimap::ClearObjectiveTarget);
}

} // namespace game
