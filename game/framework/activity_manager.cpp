/*
 * Picks the level's activity by a stored number and passes the level's outcome on to it.
 * NextActivity switches the listed objects off, then one on, and remembers it as currentActivity;
 * the calls that complete or fail the current activity do nothing while that reference is null.
 * Progress is a second stored number, which NexActivityUnlock can raise but not lower.
 */
#include "game/framework/activity_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/reflect/reflect.h"
#include "game/framework/activity.h"
#include "game/framework/game_manager.h"

namespace game {

using namespace engine;

Ref<ActivityManager> ActivityManager::s_instance;

ActivityManager* ActivityManager::Instance() { return s_instance.get(); }

// The manager that awakes last takes the place.
void ActivityManager::awake() { s_instance = this; }

void ActivityManager::onDestroy() {
    // A manager that has been replaced must not clear its successor's registration.
    if (s_instance.get() == this)
        s_instance = nullptr;
}

void ActivityManager::Init() { NextActivity(); }

void ActivityManager::NextActivity() {
    // The switching off is a pass of its own, finished before anything is switched on. In a single
    // pass, a later entry naming the same activity would switch it off again.
    for (std::size_t i = 0; i < Activity.size(); ++i) {
        if (game::Activity* a = Activity[i].m_Activity.get())
            a->gameObject().setActive(false);
        else
            Log::error("ActivityManager on \"" + gameObject().name + "\": activity entry " + std::to_string(i) +
                       " has no activity and is skipped");
    }
    const int number = Prefs::getInt("Activity", 0);
    for (const ActivityData& entry : Activity) {
        game::Activity* a = entry.m_Activity.get();
        // The match is on LevelIndex, not on the position in the list. With 2 stored and entries
        // of index 0, 2 and 2, the second entry starts and the third is not reached. Without a
        // match all stay off and currentActivity keeps its old value.
        if (!a || entry.LevelIndex != number)
            continue;
        currentActivity = a;
        // The flag must be up before setActive, because a first awake during that call would
        // otherwise switch the object straight off again.
        a->switchingOn_ = true;
        a->gameObject().setActive(true);
        a->switchingOn_ = false;
        return;
    }
}

void ActivityManager::CurrentActivityComplete() {
    game::Activity* a = currentActivity.get();
    if (!a)
        return;
    // The activity sends its own completion report first, so this path reports both "Activity
    // Completed" and "Skip".
    a->ActivityComplete();
    if (GameManager* gm = GameManager::Instance()) {
        gm->Ads();
        gm->GoogleAnalytic(a->gameObject().name + " Skip");
    }
}

void ActivityManager::CurrentActivityFailed() {
    game::Activity* a = currentActivity.get();
    if (!a)
        return;
    a->ActivityFailed();
    if (GameManager* gm = GameManager::Instance()) {
        gm->Ads();
        gm->GoogleAnalytic(a->gameObject().name + " Failed");
    }
}

// With "UnlockLevel" at 3, finishing activity 3 stores 4, finishing activity 1 changes nothing,
// and finishing activity 5 stores 6.
void ActivityManager::NexActivityUnlock() {
    const int activity = Prefs::getInt("Activity", 0);
    const int unlocked = Prefs::getInt("UnlockLevel", 0);
    // Completing the last unlocked level opens the next one; replaying an older level changes
    // nothing. Progress stored ahead of "UnlockLevel" (older builds let Next pass a level that a
    // Skip had completed without unlocking) is caught up here, so that completing the level
    // played opens the one after it instead of nothing ever unlocking again.
    if (activity >= unlocked)
        Prefs::setInt("UnlockLevel", activity + 1);
}

KARVOSSA_REFLECT(ActivityManager) {
    reflect::Record<ActivityData>("ActivityData")
        .field("LevelIndex", &ActivityData::LevelIndex)
        .field("m_Activity", &ActivityData::m_Activity);
    reflect::Class<ActivityManager>("ActivityManager")
        .base<Behaviour>()
        .field("Activity", &ActivityManager::Activity)
        .field("currentActivity", &ActivityManager::currentActivity)
        .op("Init", &ActivityManager::Init)
        .op("NextActivity", &ActivityManager::NextActivity)
        .op("CurrentActivityComplete", &ActivityManager::CurrentActivityComplete)
        .op("CurrentActivityFailed", &ActivityManager::CurrentActivityFailed)
        .op("NexActivityUnlock", &ActivityManager::NexActivityUnlock);
}

} // namespace game
