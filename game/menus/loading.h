// The menus' loading screen: loads a scene on its own with the loading panel and bar shown.
// Each menu scene brings one; the first live one serves every request.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"

#include <memory>
#include <string>

namespace engine {
class Slider;
class Text;
class SceneLoadOperation;
} // namespace engine

namespace game {

class Loading : public engine::Behaviour {
public:
    static Loading* Instance();

    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::Slider> loadingSlider;
    engine::Ref<engine::Text> loadingText;
    std::shared_ptr<engine::SceneLoadOperation> operation;

    void awake() override;
    void onDestroy() override;

    engine::Routine LoadScene(std::string scene);
    void LoadingScreen(std::string str);
    // Starts LoadScene on the registered loading screen; logs when there is none.
    static void loadThroughScreen(const std::string& scene, const std::string& caller);

private:
    static engine::Ref<Loading> s_instance;
};

} // namespace game
