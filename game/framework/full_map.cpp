/*
 * Shows a map that pauses the game, by switching its own game object on and off. Open centres the
 * view on the player, saves the time scale and sets it to 0; while the object is active, update
 * and onDrag move and zoom the view; Close puts the saved scale back. paused_ records that a saved
 * scale is still owed, so that Close or onDestroy can restore it.
 */
#include "game/framework/full_map.h"

#include "engine/city/city_builder.h"
#include "engine/city/map_view.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/reflect/reflect.h"
#include "game/framework/game_manager.h"
#include "game/framework/instance.h"

#include <algorithm>
#include <cmath>

namespace game {

using namespace engine;

Ref<FullMap> FullMap::s_instance;

FullMap* FullMap::Instance() {
    return registeredOrFound(s_instance);
}

void FullMap::awake() {
    if (!s_instance)
        s_instance = this;
}

void FullMap::onDestroy() {
    if (s_instance.get() == this)
        s_instance = nullptr;
    // A map destroyed while open would otherwise leave the game standing at time scale 0.
    if (paused_)
        Time::setTimeScale(savedTimeScale_);
}

bool FullMap::IsOpen() const {
    return gameObject().activeInHierarchy();
}

void FullMap::Open() {
    if (IsOpen())
        return;
    MapView* view = View.get();
    if (view) {
        view->heading = 0.0f;
        if (GameManager* gm = GameManager::Instance())
            if (Transform* p = gm->playerTransform())
                view->centre = {p->position().x, p->position().z};
        if (!view->map())
            if (const CityLayout* city = CityBuilder::current(gameObject().engine()))
                view->setMap(&city->map);
        // The view keeps the zoom it had; it is only brought inside the limits here.
        view->metresAcross = std::clamp(view->metresAcross, MinZoom, MaxZoom);
    }
    // Read before the scale is set to 0 below; the other way round, Close would restore 0 and the
    // game would stay frozen.
    savedTimeScale_ = Time::timeScale();
    paused_ = true;
    Time::setTimeScale(0.0f);
    openedFrame_ = static_cast<int>(Time::frameCount());
    gameObject().setActive(true);
}

void FullMap::Close() {
    if (!IsOpen())
        return;
    gameObject().setActive(false);
    if (paused_) {
        paused_ = false;
        Time::setTimeScale(savedTimeScale_);
    }
}

void FullMap::update() {
    // The press that opened the map is not also the one that closes it.
    if (static_cast<int>(Time::frameCount()) != openedFrame_ && Input::getButtonDown("Map")) {
        Close();
        return;
    }
    MapView* view = View.get();
    if (!view)
        return;
    float zoom = 0.0f;
    if (Input::getButtonDown("MapZoomIn"))
        zoom -= 1.0f;
    if (Input::getButtonDown("MapZoomOut"))
        zoom += 1.0f;
    // Each step multiplies the width, so with ZoomStep 1.25 a 400 m view becomes 500 m zooming out
    // or 320 m zooming in. Both buttons in one frame cancel out.
    if (zoom != 0.0f)
        view->metresAcross = std::clamp(view->metresAcross * std::pow(ZoomStep, zoom), MinZoom, MaxZoom);
    // The game waits meanwhile: the map moves on real time.
    const Vec2 move(Input::getAxisRaw("Horizontal"), Input::getAxisRaw("Vertical"));
    // The speed grows with the width shown: at PanSpeed 0.6 and 1000 m across, full stick covers
    // 600 m a second.
    if (glm::length(move) > 0.01f)
        view->centre += move * (PanSpeed * view->metresAcross * Time::unscaledDeltaTime());
    // Done every frame, so it also pulls back a centre that onDrag has moved past the city's
    // bounds.
    if (const CityLayout* city = CityBuilder::current(gameObject().engine()))
        view->centre = glm::clamp(view->centre, city->min, city->max);
}

void FullMap::onDrag(const PointerEventData& e) {
    MapView* view = View.get();
    if (!view || view->pixelsPerMetre() <= 0.0f)
        return;
    // The map follows the pointer: north-up, so a drag right moves the view west.
    view->centre -= e.delta / view->pixelsPerMetre();
}

KARVOSSA_REFLECT(FullMap) {
    reflect::Class<FullMap>("FullMap")
        .base<Behaviour>()
        .field("View", &FullMap::View)
        .field("PanSpeed", &FullMap::PanSpeed)
        .field("MinZoom", &FullMap::MinZoom)
        .field("MaxZoom", &FullMap::MaxZoom)
        .field("ZoomStep", &FullMap::ZoomStep)
        .property("IsOpen", &FullMap::IsOpen)
        .op("Open", &FullMap::Open)
        .op("Close", &FullMap::Close);
}

} // namespace game
