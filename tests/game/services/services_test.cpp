/*
 * Checks how the game records screen views, events and adverts, and what callers are told.
 * Analytics and Ads both keep their entries in memory for the run and append one JSON line for
 * each to a file in the world's data folder. The tests therefore compare return values and
 * callbacks with the lines on disk, whose order is the order of the calls. Project settings, a
 * stored preference and a replaced openUrl hook steer the advert cases, so no browser is opened.
 */
#include "engine/core/application.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "game/services/ads.h"
#include "game/services/analytics.h"
#include "tests/support/test_world.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace game;
using engine::testing::TestWorld;

namespace {
// A missing file gives an empty list, the same as an empty one. Callers assert the size before
// indexing, so a file that was not written fails cleanly instead of reading past the end.
std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    auto text = engine::readTextFile(path);
    if (!text)
        return out;
    std::istringstream in(*text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}
} // namespace

TEST(Analytics, ScreenViewsAndEventsAreKeptForTheRunAndAppendedAsJsonLines) {
    TestWorld w;
    Analytics& a = w->subsystem<Analytics>();
    EXPECT_TRUE(a.screenView("Main Menu"));
    EXPECT_TRUE(a.event("Level Clicked 3", {{"level", "3"}}));
    EXPECT_TRUE(a.recorded("Main Menu"));
    EXPECT_FALSE(a.recorded("Level Selection"));
    const auto l = lines(w.dataDir() + "/analytics.jsonl");
    ASSERT_EQ(l.size(), 2u);
    EXPECT_NE(l[0].find("\"kind\":\"screen\""), std::string::npos);
    EXPECT_NE(l[0].find("\"name\":\"Main Menu\""), std::string::npos);
    EXPECT_NE(l[1].find("\"fields\":{\"level\":\"3\"}"), std::string::npos);
    // Matches the first two digits of the year, which holds until 2099.
    EXPECT_NE(l[1].find("\"time\":\"20"), std::string::npos);

    // A second run appends to the same file.
    w.restart();
    // Fetched again, since the reference taken above belongs to the run before the restart; the
    // file's two lines stay and this adds the third.
    w->subsystem<Analytics>().screenView("ModeSelection");
    EXPECT_EQ(lines(w.dataDir() + "/analytics.jsonl").size(), 3u);
}

TEST(Analytics, AFileThatCannotBeWrittenIsOneLogLineAndTheEntryIsStillKept) {
    TestWorld w;
    engine::LogCapture log;
    // A directory under that name makes opening it for append fail whatever rights the test runs
    // with, which a read-only file would not do for an administrator.
    std::filesystem::create_directory(w.dataDir() + "/analytics.jsonl"); // a folder in the file's place
    Analytics& a = w->subsystem<Analytics>();
    // The return value tells whether the line reached the file, not whether the entry was kept.
    EXPECT_FALSE(a.screenView("Main Menu"));
    EXPECT_TRUE(a.recorded("Main Menu"));
    EXPECT_EQ(log.count("analytics: cannot append to"), 1u);
    // The byte 0xff can't occur in valid UTF-8, so it tries the JSON writer with text it can't
    // encode as it stands.
    a.screenView(std::string("bad \xff bytes")); // never throws, whatever the bytes
    EXPECT_TRUE(a.recorded("bad \xff bytes"));
}

TEST(Ads, EveryAdvertIsRecordedAndAnsweredNotAvailableAtOnceOnTheDesktop) {
    TestWorld w;
    Ads& ads = w->subsystem<Ads>();
    // Starts true so that the false seen later must have come from the callback.
    bool rewarded = true;
    int answers = 0;
    EXPECT_EQ(ads.showInterstitial(), AdResult::NotAvailable);
    EXPECT_EQ(ads.showRewarded([&](bool r) {
        rewarded = r;
        ++answers;
    }),
              AdResult::NotAvailable);
    EXPECT_EQ(ads.showBanner(), AdResult::NotAvailable);
    EXPECT_EQ(ads.showAppOpen(), AdResult::NotAvailable);
    // No frame has been stepped since the request: the callback runs inside showRewarded, before
    // it returns.
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(rewarded);
    EXPECT_EQ(ads.requests().size(), 4u);
    EXPECT_EQ(ads.count(AdKind::Interstitial), 1u);
    const auto l = lines(w.dataDir() + "/ads.jsonl");
    ASSERT_EQ(l.size(), 4u);
    EXPECT_NE(l[1].find("\"kind\":\"rewarded\""), std::string::npos);
    EXPECT_NE(l[1].find("\"result\":\"not available\""), std::string::npos);
}

TEST(Ads, AddressesOpenOnlyOverHttpsAndAnEmptyOneOpensNothingWithOneLine) {
    TestWorld w;
    engine::ProjectSettings& s = w->settings();
    // Two addresses are https and one is http, so the scheme alone decides which call is refused.
    ASSERT_TRUE(s.loadFromText(R"({"addresses": {"store": "https://example.org/karvossa",
                                                  "moreGames": "http://example.org/more",
                                                  "privacyPolicy": "https://example.org/privacy"}})",
                               "test settings"));
    std::vector<std::string> opened;
    w->application().openUrl = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    Ads& ads = w->subsystem<Ads>();
    engine::LogCapture log;
    EXPECT_EQ(ads.showRatingPrompt(), AdResult::Shown);
    EXPECT_EQ(ads.openMoreGames(), AdResult::Failed);
    EXPECT_EQ(log.count("only https addresses are opened"), 1u);
    EXPECT_EQ(ads.openPrivacyPolicy(), AdResult::Shown);

    // With this preference set the same call opens nothing, although privacyPolicy is still filled
    // in: the preference changes which address is used.
    w->prefs().setInt("AmazonAds", 1);
    const std::size_t before = log.lines().size();
    EXPECT_EQ(ads.openPrivacyPolicy(), AdResult::NotAvailable);
    EXPECT_EQ(log.lines().size(), before + 1);
    // The refused http address is absent, so it was stopped before the hook and not by it.
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://example.org/karvossa", "https://example.org/privacy"}));
}

TEST(Ads, TheHousePanelStandsInForARewardedAdvertAndRewardsWhenItCloses) {
    TestWorld w(0.1f);
    ASSERT_TRUE(
        w->settings().loadFromText(R"({"ads": {"housePanel": true, "housePanelSeconds": 1}})", "test"));
    Ads& ads = w->subsystem<Ads>();
    int answers = 0;
    bool rewarded = false;
    // Shown comes back at once while the reward waits for the panel to close, so callers must not
    // take the result for the reward.
    EXPECT_EQ(ads.showRewarded([&](bool r) {
        rewarded = r;
        ++answers;
    }),
              AdResult::Shown);
    EXPECT_NE(w->findByPath("HouseAdvert"), nullptr);
    // Half of the panel's one second: still open, no answer yet. The next step goes to 1.5 s in
    // total, past its end.
    w.stepSeconds(0.5f);
    EXPECT_EQ(answers, 0);
    w.stepSeconds(1.0f);
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(rewarded);
    EXPECT_EQ(w->findByPath("HouseAdvert"), nullptr);
}
