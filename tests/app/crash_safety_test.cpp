// The dealer mode killed at random moments while it pays, collects and saves: every restart finds
// the state of one moment whole (the cash and the goods it paid for add up, nothing paid for is
// lost and nothing is counted twice), the save file reads, and no temporary file is left.
#include "engine/core/files.h"
#include "engine/core/prefs.h"
#include "tests/app/game_process.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <random>
#include <string>

namespace {

using apptest::runGame;
using engine::testing::TempDir;
using nlohmann::json;

constexpr int kStartCash = 100000;
constexpr int kPrice = 2; // of a unit of Marijuana, the row the stress buys

// The stress script: the phone app opened on its supplier page as a player does, then a purchase
// of one unit, its collection and, every fourth time, an explicit save, three frames apart, for
// longer than any run lasts. The supplier visit and the hand-over are calls: a player walks and
// drags for seconds where this needs a frame. The hand-over panel, on top of the phone app, is
// closed with its Exit button before the next purchase.
std::string stressScript(int cycles) {
    const std::string canvas = "@Activities/Activity7/DealerCanvas";
    const std::string basket = canvas + "/PhoneApp/MainPage/SupplierPanel/Basket";
    const std::string supplier = "@Activities/Activity7/DealerCity/Supplier";
    json steps = json::array();
    // The HUD's fader takes every touch for the first two seconds of a scene.
    steps.push_back({{"at", 2.2}, {"click", canvas + "/MobileBtn"}});
    steps.push_back({{"at", 4.7}, {"click", canvas + "/PhoneApp/MainPage/SupplierTab"}});
    double t = 5.2;
    for (int i = 0; i < cycles; ++i, t += 0.05) {
        steps.push_back({{"at", t}, {"click", basket + "/RowMarijuana/Plus"}});
        steps.push_back({{"click", basket + "/Buy"}});
        steps.push_back({{"click", basket + "/ConfirmPanel/Ok"}});
        steps.push_back({{"call", supplier + "#DrugSupplier"}, {"op", "StartTask"}});
        steps.push_back({{"at", t + 0.02},
                         {"call", supplier + "#DrugSupplier"},
                         {"op", "AddToPlayerOwnedItems"},
                         {"arg", supplier + "/HandOver/Panel/Rows/BagRow#bagItems"}});
        steps.push_back({{"at", t + 0.03}, {"click", supplier + "/HandOver/Panel/Exit"}});
        if (i % 4 == 3)
            steps.push_back({{"at", t + 0.035}, {"call", "#DataManager"}, {"op", "Save"}});
    }
    return steps.dump();
}

struct State {
    int cash = 0;
    int bag = 0;     // units in the bag
    int pending = 0; // units paid for and waiting at the supplier
};

// What a start finds: the data holder's bag and the generator's pending order from the dump of a
// short run (the dealer mode starts half a second in), the cash from the preferences it leaves.
State stateAfterAStart(const std::string& dataDir, const std::string& dumpPath, std::string& problem) {
    const auto run = runGame({"--headless", "--data-dir", dataDir, "--scene", "Karvossa", "--seconds", "1.5",
                              "--dump", dumpPath, "--log", "-"});
    State s;
    if (run.status != 0 || run.output.find("is not a readable save") != std::string::npos) {
        problem = "the start after the kill: status " + std::to_string(run.status) + "\n" + run.output;
        return s;
    }
    const json dump = json::parse(engine::readTextFile(dumpPath).value_or("{}"), nullptr, false);
    std::vector<const json*> todo;
    for (const json& scene : dump["scenes"])
        for (const json& o : scene["objects"])
            todo.push_back(&o);
    while (!todo.empty()) {
        const json& o = *todo.back();
        todo.pop_back();
        for (const json& c : o["children"])
            todo.push_back(&c);
        for (const json& c : o["components"]) {
            if (c["type"] == "DataManager")
                for (const json& e : c["fields"]["Data"]["PlayerOwnedItemsContainer"]["PlayerOwnedItems"])
                    s.bag += e["UserOwnedItemQuantity"].get<int>();
            if (c["type"] == "DrugCustomerOrderGenerator")
                for (const json& line : c["fields"]["OrderedItems"])
                    s.pending += line["QuantityOfItemPlayerWants"].get<int>();
        }
    }
    engine::PrefStore prefs;
    prefs.load(dataDir + "/prefs.json");
    s.cash = prefs.getInt("cash", -1);
    return s;
}

TEST(CrashSafety, KilledAtRandomWhilePayingCollectingAndSavingEveryRestartFindsOneWholeState) {
    TempDir dir;
    const std::string data = dir.path() + "/data";
    {
        engine::PrefStore prefs;
        prefs.load(data + "/prefs.json");
        prefs.setInt("Activity", 7);
        prefs.setInt("IsFirstTimeDrug", 1);
        prefs.setInt("cash", kStartCash);
        prefs.setInt("BagCapicity", 1000000);
        ASSERT_TRUE(prefs.save());
    }
    const std::string script = dir.path() + "/stress.json";
    ASSERT_TRUE(engine::writeFileAtomic(script, stressScript(4000)));

    // The moment of the kill counts from the first goods collected, so that every run is ended
    // while it pays, collects and saves, however fast the machine starts the game.
    std::mt19937 random(19);
    std::uniform_real_distribution<double> moment(0.0, 0.6);
    int killed = 0, lastUnits = 0;
    for (int round = 0; round < 30; ++round) {
        const auto stress = runGame({"--headless", "--data-dir", data, "--scene", "Karvossa", "--script", script,
                                     "--log", "-"},
                                    apptest::RunOptions().killAfter(moment(random), "SuccessfullyPurchased"));
        if (stress.signal == SIGKILL)
            ++killed;
        else
            ASSERT_EQ(stress.status, 0) << "round " << round << ": " << stress.output.substr(0, 2000);

        std::string problem;
        const State s = stateAfterAStart(data, dir.path() + "/dump.json", problem);
        ASSERT_TRUE(problem.empty()) << "round " << round << ": " << problem.substr(0, 4000);
        const int units = s.bag + s.pending;
        EXPECT_EQ(s.cash + kPrice * units, kStartCash)
            << "round " << round << ": cash " << s.cash << ", " << s.bag << " units in the bag and " << s.pending
            << " waiting: a mix of two moments";
        EXPECT_GE(units, lastUnits) << "round " << round << ": goods paid for went missing";
        lastUnits = units;
        EXPECT_EQ(apptest::temporariesIn(data), std::vector<std::string>{}) << "round " << round;
    }
    EXPECT_EQ(killed, 30) << "every run is ended by the kill, not by the script";
    EXPECT_GT(lastUnits, 100) << "the stress made progress";
}

} // namespace
