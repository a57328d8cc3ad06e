/*
 * Keeps the engine's lists of suns and fogs in step with which components are enabled, and
 * registers both component types for reflection. Each component enters its list in onEnable and
 * leaves it in onDisable, so the lists hold plain pointers without owning them.
 */
#include "engine/render/lighting.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/render/render_lists.h"

namespace engine {

// Entries are appended, so the list runs in the order of enabling; add skips a pointer that is
// already there.
void DirectionalLight::onEnable() {
    RenderLists::add(gameObject().engine().subsystem<RenderLists>().lights, this);
}
void DirectionalLight::onDisable() {
    // onDisable looks the lists up with findSubsystem and accepts null: without lists there is
    // nothing to leave.
    if (auto* lists = gameObject().engine().findSubsystem<RenderLists>())
        RenderLists::remove(lists->lights, this);
}
void SceneFog::onEnable() {
    RenderLists::add(gameObject().engine().subsystem<RenderLists>().fogs, this);
}
void SceneFog::onDisable() {
    if (auto* lists = gameObject().engine().findSubsystem<RenderLists>())
        RenderLists::remove(lists->fogs, this);
}

KARVOSSA_REFLECT(DirectionalLight) {
    reflect::Class<DirectionalLight>("DirectionalLight")
        .base<Behaviour>()
        .field("color", &DirectionalLight::color)
        .field("intensity", &DirectionalLight::intensity)
        .field("skyAmbient", &DirectionalLight::skyAmbient)
        .field("groundAmbient", &DirectionalLight::groundAmbient)
        .field("shadows", &DirectionalLight::shadows)
        .field("shadowDistance", &DirectionalLight::shadowDistance);
    reflect::Class<SceneFog>("SceneFog")
        .base<Behaviour>()
        .field("density", &SceneFog::density)
        .field("useSkyColor", &SceneFog::useSkyColor)
        .field("color", &SceneFog::color);
}

} // namespace engine
