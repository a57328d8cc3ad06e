/*
 * Connects the asset types of the animation, audio and timeline modules to the functions that load
 * them, and gives cut-scenes their animation driver. It all happens in one function, which a
 * static initialiser runs at start-up.
 */
#include "engine/loaders/loaders.h"

#include "engine/anim/animator_controller.h"
#include "engine/loaders/timeline_animation.h"
#include "engine/audio/sound_recipe.h"
#include "engine/scene/assets.h"
#include "engine/timeline/timeline_loader.h"

#include <typeindex>

namespace engine {

void registerEngineAssetLoaders() {
    // The cast to void keeps the shared ownership and the original deleter; the type id is what
    // tells a reader which type to cast back to.
    registerAssetLoader(typeid(AnimatorController), [](const std::string& name, std::string& error) {
        return std::static_pointer_cast<void>(loadAnimatorControllerFrom(contentPath("animators"), name, error));
    });
    registerAssetLoader(typeid(AudioClip), [](const std::string& name, std::string& error) {
        return std::static_pointer_cast<void>(loadSoundRecipe(name, error));
    });
    registerAssetLoader(typeid(TimelineAsset), [](const std::string& name, std::string& error) {
        return std::static_pointer_cast<void>(loadTimeline(name, error));
    });
    // Asset fields of state callbacks in animation graphs load as shared assets too.
    setGraphAssetLoader([](std::type_index type, const std::string& name, std::string& error) {
        // The engine is looked up at each load, not at registration, which runs during static
        // initialisation.
        return Assets::of(Engine::current()).load(type, name, error);
    });
    // Cut-scenes' animation tracks pose characters from their own graphs' clips.
    TimelineSystem::setDefaultAnimationDriver([] { return std::make_shared<AnimatorTimelineDriver>(); });
}

[[maybe_unused]] static const bool registered = (registerEngineAssetLoaders(), true);

} // namespace engine
