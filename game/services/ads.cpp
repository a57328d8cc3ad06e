/*
 * Answers advert and page requests and records what came of them. The full-screen kinds go through
 * fullScreen, which either reports that nothing is available or builds a HousePanel; the page
 * kinds go through openAddress; banners and rectangles go straight to note. Results reach the
 * caller by way of note, which adds them to requests_ and to the log file. For a panel, the result
 * comes back as soon as it is built, while the reward callback waits until the panel finishes.
 */
#include "game/services/ads.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/json_lines.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/services/analytics.h"

namespace game {

namespace {

// The in-game stand-in for a full-screen advert: a panel over everything that closes itself
// after a few seconds of real time (adverts show while the game is paused too).
class HousePanel final : public engine::Behaviour {
public:
    float seconds = 3.0f;
    std::function<void(bool)> done;

    void start() override { startRoutine(run()); }
    // Covers a panel destroyed before its wait ends: the callback still runs, and also receives
    // true.
    void onDestroy() override { finish(); }

private:
    engine::Routine run() {
        // The wait counts real seconds, so a paused or slowed game clock does not hold the panel
        // open.
        co_await engine::waitRealSeconds(seconds);
        finish();
        engine::Engine::current().destroy(&gameObject());
    }
    // Runs from both run and onDestroy, but the callback must fire once. The first call takes it
    // out of done, so the second finds it empty and returns.
    void finish() {
        if (!done)
            return;
        auto fn = std::move(done);
        // A moved-from std::function is not guaranteed to be empty, so it is cleared by hand, and
        // before the call, in case the callback leads back here.
        done = nullptr;
        fn(true);
    }
};

void showHousePanel(engine::Engine& e, float seconds, std::function<void(bool)> done) {
    // The root is created in the persistent scene instead of the scene that asked for the advert.
    engine::GameObject& root = e.createObject("HouseAdvert", nullptr, &e.persistentScene());
    root.addComponent<engine::RectTransform>();
    auto& canvas = root.addComponent<engine::Canvas>();
    // The high order puts this canvas above those with lower ones.
    canvas.sortingOrder = 32000;
    engine::GameObject& back = e.createObject("Panel", &root);
    auto& rt = back.addComponent<engine::RectTransform>();
    // Anchors at opposite corners with a zero size delta stretch the backdrop over the whole root.
    rt.setAnchors({0, 0}, {1, 1});
    rt.setSizeDelta({0, 0});
    back.addComponent<engine::Image>().color = {0.05f, 0.05f, 0.08f, 0.92f};
    engine::GameObject& label = e.createObject("Label", &back);
    label.addComponent<engine::RectTransform>().setSizeDelta({900, 120});
    auto& text = label.addComponent<engine::Text>();
    text.text = "<b>Karvossa</b>\nThanks for playing!";
    text.fontSize = 48;
    auto& panel = root.addComponent<HousePanel>();
    // Both fields must be set by the time start launches the routine, which reads seconds for its
    // wait.
    panel.seconds = seconds;
    panel.done = std::move(done);
}

} // namespace

// These names are written to ads.jsonl as well as to log lines, so rewording one changes the
// recorded data. The final "?" is reached only by a value outside the enum.
const char* adKindName(AdKind kind) {
    switch (kind) {
    case AdKind::Interstitial:
        return "interstitial";
    case AdKind::Rewarded:
        return "rewarded";
    case AdKind::RewardedInterstitial:
        return "rewarded interstitial";
    case AdKind::Banner:
        return "banner";
    case AdKind::MediumRectangle:
        return "medium rectangle";
    case AdKind::AppOpen:
        return "app open";
    case AdKind::RatingPrompt:
        return "rating prompt";
    case AdKind::MoreGames:
        return "more games";
    case AdKind::StorePage:
        return "store page";
    case AdKind::PrivacyPolicy:
        return "privacy policy";
    }
    return "?";
}

const char* adResultName(AdResult result) {
    switch (result) {
    case AdResult::Shown:
        return "shown";
    case AdResult::NotAvailable:
        return "not available";
    case AdResult::Failed:
        return "failed";
    }
    return "?";
}

// Reads the optional "ads" section. A missing key silently keeps the member's default; one with a
// wrong type or range keeps it too, but logs a warning.
Ads::Ads(engine::Engine& engine) : engine_(engine) {
    if (auto s = engine_.settings().section("ads")) {
        if (s->has("housePanel") && (*s)["housePanel"].isBool())
            housePanel_ = (*s)["housePanel"].asBool();
        else if (s->has("housePanel"))
            engine::Log::warning("content/settings.json: ads.housePanel: expected true or false");
        if (s->has("housePanelSeconds")) {
            const engine::Value& v = (*s)["housePanelSeconds"];
            // Both ends are excluded: 0 and 60 are refused, 0.5 and 59.5 are accepted.
            if (v.isNumber() && v.asNumber() > 0 && v.asNumber() < 60)
                housePanelSeconds_ = v.asFloat();
            else
                engine::Log::warning(
                    "content/settings.json: ads.housePanelSeconds: expected seconds between 0 and 60");
        }
    }
}

Ads& Ads::instance() {
    return engine::Engine::current().subsystem<Ads>();
}

// Counts recorded requests of the kind whatever their result, including those that were not
// available or failed.
std::size_t Ads::count(AdKind kind) const {
    std::size_t n = 0;
    for (const AdRequest& r : requests_)
        n += r.kind == kind ? 1 : 0;
    return n;
}

// Hands the result back unchanged, so callers can record and return in one statement. A failure to
// record is logged and does not alter the answer.
AdResult Ads::note(AdKind kind, AdResult result) {
    try {
        AdRequest r{utcNow(), kind, result};
        const engine::Value line = engine::Value::record(
            {{"time", r.time}, {"kind", adKindName(kind)}, {"result", adResultName(result)}});
        // The line is built before r is moved from, and the entry is stored before the file is
        // touched, so an exception while appending still leaves it in requests_.
        requests_.push_back(std::move(r));
        engine::JsonLinesFile(engine_.paths().dataDir + "/ads.jsonl", "ads").append(line);
    } catch (...) {
        engine::Log::warning(std::string("ads: could not record a ") + adKindName(kind) + " request");
    }
    return result;
}

AdResult Ads::fullScreen(AdKind kind, std::function<void(bool)> done) {
    try {
        if (!housePanel_) {
            // The request is recorded before the callback runs, so a callback that looks at
            // requests() already finds it.
            note(kind, AdResult::NotAvailable);
            if (done)
                done(false);
            return AdResult::NotAvailable;
        }
        const bool rewards = kind == AdKind::Rewarded || kind == AdKind::RewardedInterstitial;
        // The panel reports shown = true for every kind, and rewards filters that: a rewarded kind
        // passes true on to the caller, another kind passes false.
        showHousePanel(engine_, housePanelSeconds_, [rewards, done = std::move(done)](bool shown) {
            if (done)
                done(rewards && shown);
        });
        // Shown means the panel was created, not that it has closed; code that depends on the
        // reward has to wait for done.
        return note(kind, AdResult::Shown);
    } catch (const std::exception& ex) {
        engine::Log::warning(std::string("ads: the ") + adKindName(kind) + " request failed: " + ex.what());
    } catch (...) {
        engine::Log::warning(std::string("ads: the ") + adKindName(kind) + " request failed");
    }
    return note(kind, AdResult::Failed);
}

AdResult Ads::showInterstitial() {
    return fullScreen(AdKind::Interstitial, {});
}
AdResult Ads::showRewarded(std::function<void(bool)> done) {
    return fullScreen(AdKind::Rewarded, std::move(done));
}
AdResult Ads::showRewardedInterstitial(std::function<void(bool)> done) {
    return fullScreen(AdKind::RewardedInterstitial, std::move(done));
}
AdResult Ads::showAppOpen() {
    return fullScreen(AdKind::AppOpen, {});
}
// The house panel does not stand in for banners, so this answer is the same whatever the settings
// say.
AdResult Ads::showBanner() {
    return note(AdKind::Banner, AdResult::NotAvailable);
}
// Nothing to undo, since showBanner puts nothing on screen; no request is recorded either.
void Ads::hideBanner() {}
AdResult Ads::showMediumRectangle() {
    return note(AdKind::MediumRectangle, AdResult::NotAvailable);
}
void Ads::hideMediumRectangle() {}

// An empty address gives NotAvailable, while a refused address, an openURL that returns false or
// an exception gives Failed. settingKey is used only to name the setting in log lines.
AdResult Ads::openAddress(AdKind kind, const std::string& settingKey, const std::string& address) {
    try {
        if (address.empty()) {
            engine::Log::info(std::string("ads: no address for the ") + adKindName(kind) + " (addresses." +
                              settingKey + "); nothing opened");
            return note(kind, AdResult::NotAvailable);
        }
        // Application::openURL checks the address as well; this keeps the refusal to one line
        // that names the setting.
        if (address.rfind("https://", 0) != 0) {
            engine::Log::warning("ads: refused to open \"" + address + "\" (addresses." + settingKey +
                                 "): only https addresses are opened");
            return note(kind, AdResult::Failed);
        }
        if (!engine::Application::openURL(address))
            return note(kind, AdResult::Failed);
        return note(kind, AdResult::Shown);
    } catch (...) {
        engine::Log::warning(std::string("ads: opening the ") + adKindName(kind) + " failed");
    }
    return note(kind, AdResult::Failed);
}

// Opens the same "store" address as openStorePage; only the recorded kind tells the two apart.
AdResult Ads::showRatingPrompt() {
    return openAddress(AdKind::RatingPrompt, "store", engine_.settings().address("store"));
}

AdResult Ads::openStorePage() {
    return openAddress(AdKind::StorePage, "store", engine_.settings().address("store"));
}

AdResult Ads::openMoreGames() {
    return openAddress(AdKind::MoreGames, "moreGames", engine_.settings().address("moreGames"));
}

AdResult Ads::openPrivacyPolicy() {
    // With the stored "AmazonAds" flag the policy page is the ad network's own: no address here.
    const bool amazon = engine_.prefs().getInt("AmazonAds", 0) != 0;
    return openAddress(AdKind::PrivacyPolicy, "privacyPolicy",
                       amazon ? std::string() : engine_.settings().address("privacyPolicy"));
}

// done is not reflected, so a panel made without showHousePanel has no callback, which finish
// tolerates.
KARVOSSA_REFLECT(HousePanel) {
    engine::reflect::Class<HousePanel>("HousePanel")
        .base<engine::Behaviour>()
        .field("seconds", &HousePanel::seconds);
}

} // namespace game
