// The in-mission HUD: result and pause panels that freeze game time, the panel buttons, the
// loading panel, the HUD's focus (controls faded out and locked), and the registry of the
// HUD's shared widgets other parts of the game reach.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "game/framework/guns_data.h"
#include "game/framework/update_optimizer.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Button;
class FadeGroup;
class Slider;
class Text;
class Image;
class SceneLoadOperation;
} // namespace engine

namespace game {

class UIManager : public engine::Behaviour, public IUpdateOptimizer {
public:
    static UIManager* Instance();

    bool InitFromGameManager = true;
    engine::Ref<engine::Button> ActionButton;
    engine::Ref<engine::FadeGroup> ControlsGroup;
    engine::Ref<engine::FadeGroup> HUDIndicatorGroup;
    engine::Ref<engine::GameObject> BloodImage;
    engine::Ref<engine::GameObject> PlayerControls;
    engine::Ref<engine::GameObject> CarControls;
    engine::Ref<engine::Slider> CoolDownSlider;
    engine::Ref<engine::Slider> ProgressSlider;
    engine::Ref<engine::Text> ProgressSliderInsideTxt;
    std::vector<engine::Ref<engine::GameObject>> Controls;
    GunsData gunsData; // the weapon wheel and its selection buttons
    engine::Ref<engine::Text> MissionRewardTxt;
    engine::Ref<engine::GameObject> MissionCompletePanel;
    engine::Ref<engine::GameObject> MissionFailedPanel;
    engine::Ref<engine::GameObject> PausePanel;
    engine::Ref<engine::Slider> PlayerSlider;
    engine::Ref<engine::Image> SliderFillImage;
    engine::Ref<engine::GameObject> DriveBtn;
    engine::Ref<engine::GameObject> Loading;
    engine::Ref<engine::Slider> LoadingSlider;
    engine::Ref<engine::Text> LoadingText;
    std::shared_ptr<engine::SceneLoadOperation> operation;
    bool isFocus = false;
    int CurrentActivity = 0;

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    void AddUpdate() override;
    void RemoveUpdate() override;
    void TickUpdate() override;

    void Init();
    void Focus(bool focus);
    void MissionComplete(int Coins);
    void MissionFailed();
    void gamePause();
    void resumeGame();
    void Skip();
    void RateUs();
    void Restart();
    void Next();
    void random();
    void MainMenu();
    void LoadScene(std::string str);

private:
    void loadActivity(int activity);
    engine::Routine loadRoutine(std::string scene);
    static engine::Ref<UIManager> s_instance;
};

// Formats a load's progress for the loading bar: progress / 0.9 clamped to 0..1, and the label
// as a whole percentage followed by "%".
float loadingBarValue(float loadProgress);
std::string loadingBarLabel(float barValue);
// Shows a load's progress on a loading bar and its label (either may be missing).
void showLoadingBar(engine::Slider* bar, engine::Text* label, float loadProgress);

} // namespace game
