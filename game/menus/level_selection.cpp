/*
 * Chooses a level and sends the player to its scene. onEnable sets which level buttons can be
 * pressed from the stored progress, and the browser reads that same flag to decide whether
 * SelectBtn works, so locking is decided in one place. A direct click and the select button both
 * end in playLevel, which hands over to the loading screen. The level browser and the chapter
 * pages keep separate counters but switch the same two arrows.
 */
#include "game/menus/level_selection.h"

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/controls.h"
#include "game/framework/scene_data_handler.h"
#include "game/menus/loading.h"
#include "game/services/ads.h"
#include "game/services/analytics.h"

namespace game {

using namespace engine;

// Locks every button first, then opens indices 0 up to and including the stored value: with 2
// stored, buttons 0, 1 and 2 can be pressed. The size check covers a stored value beyond the list,
// and empty entries are skipped.
void LevelSelection::onEnable() {
    for (auto& b : levelButttons)
        if (Button* button = b.get())
            button->interactable = false;
    const int unlocked = Prefs::getInt("UnlockLevel", 0);
    for (int i = 0; i <= unlocked && i < static_cast<int>(levelButttons.size()); ++i)
        if (Button* button = levelButttons[static_cast<std::size_t>(i)].get())
            button->interactable = true;
    Analytics::instance().screenView("Level Selection");
}

// Stores the level as the activity to play and loads its scene through the loading screen.
void LevelSelection::playLevel(int level) {
    // The choice is stored before the lookup because the lookup reads it back from the store. If
    // no scene is found for it, nothing loads, but the stored choice remains.
    Prefs::setInt("Activity", level);
    if (auto scene = SceneDataHandler::lookup(Prefs::getInt("Activity", 0), "LevelSelection"))
        Loading::loadThroughScreen(*scene, "LevelSelection");
}

void LevelSelection::OnClick_Level(int id) {
    ShowAds();
    GoogleAnalytic("Level Clicked " + std::to_string(id));
    playLevel(id);
}

// Plays the level the browser stands on. Unlike OnClick_Level it sends no analytics message.
void LevelSelection::OnClick_SelectButton() {
    ShowAds();
    playLevel(startLevel);
}

void LevelSelection::OnClick_Back() { Loading::loadThroughScreen("ModeSelection", "LevelSelection"); }

// Changes visibility only, not whether the button can be pressed. An index outside the list is
// ignored, so callers may pass a neighbour that does not exist.
void LevelSelection::showButton(int index, bool shown) {
    if (index < 0 || index >= static_cast<int>(levelButttons.size()))
        return;
    if (Button* b = levelButttons[static_cast<std::size_t>(index)].get())
        b->gameObject().setActive(shown);
}

static void setInteractable(const Ref<Button>& b, bool value) {
    if (Button* button = b.get())
        button->interactable = value;
}

// Hides the button the browser showed and shows the one of startLevel; a locked level can be
// seen but not played.
void LevelSelection::browseFrom(int previous) {
    // Hiding comes before showing, so if both indices were the same the button would end up
    // visible.
    showButton(previous, false);
    showButton(startLevel, true);
    // The level's own button carries the lock state set in onEnable, and SelectBtn copies it.
    if (startLevel >= 0 && startLevel < static_cast<int>(levelButttons.size()))
        if (Button* shown = levelButttons[static_cast<std::size_t>(startLevel)].get())
            setInteractable(SelectBtn, shown->interactable);
}

// Going from 2 to 1 leaves both arrows usable, and browseFrom(2) swaps button 2 for button 1.
// Reaching 0 switches the left arrow off.
void LevelSelection::LeftArrow() {
    --startLevel;
    if (startLevel > 0) {
        setInteractable(leftArrow, true);
        setInteractable(rightArrow, true);
    } else {
        setInteractable(leftArrow, false);
    }
    if (startLevel >= 0)
        browseFrom(startLevel + 1);
}

void LevelSelection::RightArrow() {
    ++startLevel;
    // With five buttons last is 4, so the step from 3 to 4 switches the right arrow off and
    // browseFrom(3) shows the final level.
    const int last = static_cast<int>(levelButttons.size()) - 1;
    if (startLevel != last) {
        setInteractable(leftArrow, true);
        setInteractable(rightArrow, true);
    } else {
        setInteractable(rightArrow, false);
    }
    if (startLevel <= last)
        browseFrom(startLevel - 1);
}

// Hides every page, then shows page ChapterCount.
void LevelSelection::showChapter() {
    for (auto& c : Chapters)
        if (GameObject* page = c.get())
            page->setActive(false);
    // A counter outside the list leaves all pages hidden.
    if (ChapterCount >= 0 && ChapterCount < static_cast<int>(Chapters.size()))
        if (GameObject* page = Chapters[static_cast<std::size_t>(ChapterCount)].get())
            page->setActive(true);
}

// With three pages, the step from 1 to 2 meets the limit of 2 and switches the right arrow off.
// The left arrow is switched on because a step forward leaves a page behind.
void LevelSelection::NextChapter() {
    ++ChapterCount;
    setInteractable(leftArrow, true);
    showChapter();
    if (ChapterCount >= static_cast<int>(Chapters.size()) - 1)
        setInteractable(rightArrow, false);
}

void LevelSelection::PreviousChapter() {
    --ChapterCount;
    setInteractable(rightArrow, true);
    showChapter();
    // On page 0 there is nothing further back, so the left arrow goes off.
    if (ChapterCount <= 0)
        setInteractable(leftArrow, false);
}

// Delays the reload by 1.5 seconds; RestartThisLevel does the same reload at once.
Routine LevelSelection::restartLater() {
    co_await waitSeconds(1.5f);
    RestartThisLevel();
}

void LevelSelection::RestartLevel() { startRoutine(restartLater()); }

void LevelSelection::RestartThisLevel() { SceneManager::instance().reloadActiveScene(); }

void LevelSelection::UnlockNextLevel() {
    const int value = Prefs::getInt("UnlockLevel", 1);
    // Growth stops at 5: a stored 4 becomes 5, and a stored 5 stays.
    if (value <= 4)
        Prefs::setInt("UnlockLevel", value + 1);
    // Reloading after the write lets a level screen in the scene read the new value when it is
    // enabled again.
    SceneManager::instance().reloadActiveScene();
}

void LevelSelection::RateUs() { game::Ads::instance().showRatingPrompt(); }

// A failed ad is only logged, so the level still loads after it.
void LevelSelection::ShowAds() {
    if (game::Ads::instance().showInterstitial() == AdResult::Failed)
        Log::error("Error ads show");
}

// The message is sent as a screen name; a refused send leaves just a log line.
void LevelSelection::GoogleAnalytic(std::string Msg) {
    if (!Analytics::instance().screenView(Msg))
        Log::info("Analytics");
}

// Operations and fields are found by these strings, so the spelling "levelButttons" has to stay in
// step with whatever refers to it.
KARVOSSA_REFLECT(LevelSelection) {
    reflect::Class<LevelSelection>("LevelSelection")
        .base<Behaviour>()
        .field("levelButttons", &LevelSelection::levelButttons)
        .field("Chapters", &LevelSelection::Chapters)
        .field("leftArrow", &LevelSelection::leftArrow)
        .field("rightArrow", &LevelSelection::rightArrow)
        .field("SelectBtn", &LevelSelection::SelectBtn)
        .field("startLevel", &LevelSelection::startLevel)
        .field("ChapterCount", &LevelSelection::ChapterCount)
        .op("OnClick_Level", &LevelSelection::OnClick_Level)
        .op("OnClick_SelectButton", &LevelSelection::OnClick_SelectButton)
        .op("OnClick_Back", &LevelSelection::OnClick_Back)
        .op("LeftArrow", &LevelSelection::LeftArrow)
        .op("RightArrow", &LevelSelection::RightArrow)
        .op("NextChapter", &LevelSelection::NextChapter)
        .op("PreviousChapter", &LevelSelection::PreviousChapter)
        .op("RestartLevel", &LevelSelection::RestartLevel)
        .op("RestartThisLevel", &LevelSelection::RestartThisLevel)
        .op("UnlockNextLevel", &LevelSelection::UnlockNextLevel)
        .op("RateUs", &LevelSelection::RateUs)
        .op("ShowAds", &LevelSelection::ShowAds)
        .op("GoogleAnalytic", &LevelSelection::GoogleAnalytic);
}

} // namespace game
