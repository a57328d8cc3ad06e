// The level selection screen: level buttons unlocked up to the stored "UnlockLevel", a level
// browser with arrows and a select button, chapter pages, and the restart and unlock
// operations authored events call.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"

#include <string>
#include <vector>

namespace engine {
class Button;
}

namespace game {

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
