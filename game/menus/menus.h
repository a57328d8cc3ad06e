// The screens around the game: the splash screen, the main menu's buttons, the menu loading
// screen, and the mode and level selection screens.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Button;
class Slider;
class Text;
class SceneLoadOperation;
} // namespace engine

namespace game {

class Splash : public engine::Behaviour {
public:
    // Starts toMainMenu() as a routine and returns, so the splash scene keeps running during the
    // wait.
    void start() override;

private:
    // Suspends for ten seconds, then loads "MainMenu" in single mode.
    engine::Routine toMainMenu();
};

class Loading : public engine::Behaviour {
public:
    static Loading* Instance();

    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::Slider> loadingSlider;
    engine::Ref<engine::Text> loadingText;
    // Shared ownership: the load operation lives until its last holder lets go of it.
    std::shared_ptr<engine::SceneLoadOperation> operation;

    void awake() override;
    void onDestroy() override;

    // The scene name is taken by value because a coroutine keeps its own copy of such a parameter.
    // A reference could outlive the caller's string while the load is suspended.
    engine::Routine LoadScene(std::string scene);
    void LoadingScreen(std::string str);
    // Starts LoadScene on the registered loading screen; logs when there is none.
    static void loadThroughScreen(const std::string& scene, const std::string& caller);

private:
    static engine::Ref<Loading> s_instance;
};

class UiAll : public engine::Behaviour {
public:
    void start() override;
    // Asks for an interstitial, then goes to "ModeSelection" through the loading screen whatever
    // the ad's result was.
    void playBtn();
    void Ads();
    void RateUs();
    void PrivacyPolicy();
    void MoreGames();
    void VolumeOn();
    // Sets the audio listener's volume to 0, which silences everything heard through it rather
    // than one source.
    void VolumeOff();
    void GoogleAnalytic(std::string Msg);
};

class ModeSelection : public engine::Behaviour {
public:
    void start() override;
    void OnClick_Back();
    void StoryMode();
    // Stores the "Activity" preference as 7 before it asks the loading screen for "Karvossa".
    void DrugDealer();
};

class LevelSelection : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Button>> levelButttons;
    std::vector<engine::Ref<engine::GameObject>> Chapters;
    engine::Ref<engine::Button> leftArrow;
    engine::Ref<engine::Button> rightArrow;
    engine::Ref<engine::Button> SelectBtn;
    int startLevel = 0;
    int ChapterCount = 0;

    void onEnable() override;

    void OnClick_Level(int id);
    void OnClick_SelectButton();
    void OnClick_Back();
    void LeftArrow();
    void RightArrow();
    void NextChapter();
    void PreviousChapter();
    void RestartLevel();
    void RestartThisLevel();
    void UnlockNextLevel();
    void RateUs();
    void ShowAds();
    void GoogleAnalytic(std::string Msg);

private:
    void playLevel(int level);
    void showButton(int index, bool shown);
    void showChapter();
    void browseFrom(int previous);
    engine::Routine restartLater();
};

} // namespace game
