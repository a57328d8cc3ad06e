// The ads facade of the desktop game: interstitial, rewarded and rewarded-interstitial
// adverts, banners and medium rectangles, app-open adverts, the store-rating prompt, the
// more-games page and the store page. There is no ad network on the desktop: every request is
// recorded (for the run, and as a JSON line in ads.jsonl in the data directory) and answered
// "not available" at once, unless the "ads" settings section turns on a short in-game house
// panel, which then stands in for the full-screen adverts (a rewarded one rewards when it
// closes). The rating prompt and the pages open addresses from the "addresses" settings
// section through the platform; only https addresses are opened, and an empty one opens
// nothing with one log line. Nothing here throws into game code.
#pragma once

#include "engine/core/engine.h"

#include <functional>
#include <string>
#include <vector>

namespace game {

enum class AdKind {
    Interstitial,
    Rewarded,
    RewardedInterstitial,
    Banner,
    MediumRectangle,
    AppOpen,
    RatingPrompt,
    MoreGames,
    StorePage,
    PrivacyPolicy,
};

enum class AdResult { Shown, NotAvailable, Failed };

struct AdRequest {
    std::string time; // UTC, ISO 8601
    AdKind kind;
    AdResult result;
};

const char* adKindName(AdKind kind);
const char* adResultName(AdResult result);

class Ads final : public engine::Subsystem {
public:
    explicit Ads(engine::Engine& engine);
    // The running engine's facade.
    static Ads& instance();

    AdResult showInterstitial();
    // done(rewarded) is called once: at once when no advert is shown.
    AdResult showRewarded(std::function<void(bool rewarded)> done = {});
    AdResult showRewardedInterstitial(std::function<void(bool rewarded)> done = {});
    AdResult showAppOpen();
    AdResult showBanner();
    void hideBanner();
    AdResult showMediumRectangle();
    void hideMediumRectangle();

    AdResult showRatingPrompt(); // the desktop has no in-game review: opens the store page
    AdResult openStorePage();
    AdResult openMoreGames();
    // The privacy policy; with the stored flag "AmazonAds" set the address is empty.
    AdResult openPrivacyPolicy();

    const std::vector<AdRequest>& requests() const { return requests_; }
    std::size_t count(AdKind kind) const;
    bool housePanelEnabled() const { return housePanel_; }
    // Whether this build can show a rewarded advert at all (the house panel stands in for an
    // ad network on the desktop); buttons that pay for watching one are shown only then.
    bool offersRewardedAds() const { return housePanel_; }
    float housePanelSeconds() const { return housePanelSeconds_; }

private:
    AdResult fullScreen(AdKind kind, std::function<void(bool)> done);
    AdResult openAddress(AdKind kind, const std::string& settingKey, const std::string& address);
    AdResult note(AdKind kind, AdResult result);

    engine::Engine& engine_;
    std::vector<AdRequest> requests_;
    bool housePanel_ = false;
    float housePanelSeconds_ = 3.0f;
};

} // namespace game
