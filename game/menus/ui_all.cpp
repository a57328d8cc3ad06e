#include "game/menus/ui_all.h"

#include "engine/audio/audio_listener.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "game/menus/loading.h"
#include "game/services/ads.h"
#include "game/services/analytics.h"

namespace game {

using namespace engine;

void UiAll::start() { GoogleAnalytic("Main Menu"); }

void UiAll::playBtn() {
    Ads();
    Loading::loadThroughScreen("ModeSelection", "UiAll");
}

void UiAll::Ads() {
    if (game::Ads::instance().showInterstitial() == AdResult::Failed)
        Log::info("No Ads");
}

void UiAll::RateUs() { game::Ads::instance().showRatingPrompt(); }

void UiAll::MoreGames() { game::Ads::instance().openMoreGames(); }

// With the stored flag "AmazonAds" the facade opens an empty address (nothing, one log line).
void UiAll::PrivacyPolicy() { game::Ads::instance().openPrivacyPolicy(); }

void UiAll::VolumeOn() { AudioListener::setVolume(1.0f); }

void UiAll::VolumeOff() { AudioListener::setVolume(0.0f); }

// The frame loop ends after this frame and the scenes unload as at every orderly end, so
// whatever saves when it is switched off saves.
void UiAll::Quit() { engine::Application::quit(); }

void UiAll::GoogleAnalytic(std::string Msg) {
    if (!Analytics::instance().screenView(Msg))
        Log::info("Analytics");
}

KARVOSSA_REFLECT(UiAll) {
    reflect::Class<UiAll>("UiAll")
        .base<Behaviour>()
        .op("playBtn", &UiAll::playBtn)
        .op("Ads", &UiAll::Ads)
        .op("RateUs", &UiAll::RateUs)
        .op("PrivacyPolicy", &UiAll::PrivacyPolicy)
        .op("MoreGames", &UiAll::MoreGames)
        .op("VolumeOn", &UiAll::VolumeOn)
        .op("VolumeOff", &UiAll::VolumeOff)
        .op("GoogleAnalytic", &UiAll::GoogleAnalytic)
        .op("Quit", &UiAll::Quit);
}

} // namespace game
