// The whole game against bad input and a hostile machine: malformed scripts, a log that cannot be
// opened, and a file-size limit that makes every save fail.
#include "engine/core/files.h"
#include "engine/core/prefs.h"
#include "tests/app/game_process.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

using apptest::runGame;
using engine::testing::TempDir;

// A data directory whose start scene is the dealer mode with its tutorial done.
void dealerPrefs(const std::string& dir) {
    engine::PrefStore prefs;
    prefs.load(dir + "/prefs.json");
    prefs.setInt("Activity", 7);
    prefs.setInt("IsFirstTimeDrug", 1);
    prefs.setInt("cash", 500);
    // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void.
    ASSERT_TRUE(prefs.save());
}

TEST(CommandLine, AScriptWithANumberTooLargeOrNestingTooDeepIsMalformedAndExitsTwo) {
    TempDir dir;
    const std::string script = dir.path() + "/bad.json";
    // 1e400 is beyond the largest double, about 1.8e308. The 50000 brackets are balanced, so only
    // their depth can be refused.
    for (const std::string& text : {std::string(R"([{"at": 1e400, "expect": {"scene": "Karvossa"}}])"),
                                    std::string(50000, '[') + std::string(50000, ']')}) {
        ASSERT_TRUE(engine::writeFileAtomic(script, text));
        const auto run = runGame({"--headless", "--data-dir", dir.path(), "--scene", "Karvossa", "--script", script});
        // A parser that overflowed its stack on the nesting would end by a signal, which the
        // status alone would not explain.
        EXPECT_EQ(run.signal, 0) << run.output;
        EXPECT_EQ(run.status, 2) << run.output;
        // Both texts are a single line, so the line number is fixed; the column differs between
        // them and is left open.
        EXPECT_NE(run.output.find("malformed script " + script + ": not valid JSON: at line 1, column "),
                  std::string::npos)
            << run.output;
    }
}

TEST(CommandLine, AHeadlessRunAskedToLogWhereItCannotExitsTwo) {
    TempDir dir;
    // The temporary folder is new, so the folders on the log's path do not exist and the file
    // cannot be created.
    const auto run = runGame({"--headless", "--data-dir", dir.path(), "--frames", "2", "--log",
                              dir.path() + "/no/such/folder/run.log"});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("cannot open the log file " + dir.path() + "/no/such/folder/run.log"),
              std::string::npos)
        << run.output;
}

TEST(CommandLine, AWindowedRunThatCannotOpenItsLogGoesOnLoggingToStandardError) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed: no virtual display for a windowed run";
    TempDir dir;
    // The same impossible log path as in the headless case, but here the run must finish its three
    // frames with status 0. The log lines can be looked for in the output because runGame captures
    // standard error too.
    const auto run = runGame({"--data-dir", dir.path(), "--scene", "MainMenu", "--frames", "3", "--log",
                              dir.path() + "/no/such/folder/run.log"},
                             apptest::RunOptions().underVirtualDisplay());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("logging to standard error instead"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("info: scene \"MainMenu\" loaded"), std::string::npos) << run.output;
}

TEST(DiskFull, AFileSizeLimitMakesEverySaveFailWithAnErrorWhileTheGamePlaysOnAndLosesNothingSaved) {
    TempDir dir;
    dealerPrefs(dir.path());
    // A first run writes the save file and the preferences as they are.
    ASSERT_EQ(runGame({"--headless", "--data-dir", dir.path(), "--scene", "Karvossa", "--seconds", "1"}).status, 0);
    // Both files are read before the limited run, as the reference for the comparison at the end.
    const auto prefs = engine::readTextFile(dir.path() + "/prefs.json");
    const auto save = engine::readTextFile(dir.path() + "/Pallorin.Data");
    ASSERT_TRUE(prefs && save);
    // Each file must already be larger than the 64 bytes allowed below; a smaller one could be
    // rewritten within the limit and the save would not fail.
    ASSERT_GT(prefs->size(), 64u);
    ASSERT_GT(save->size(), 64u);

    // The free-cash button and a save, called as the buttons would, with room for 64 bytes a file.
    const std::string script = dir.path() + "/full.json";
    // Written by the test process, which has no limit of its own, so the script may be longer than
    // 64 bytes. The expectations wait until 2.0, well after the calls at 0.5 and 0.6, to give the
    // failed writes time to be logged.
    ASSERT_TRUE(engine::writeFileAtomic(script, std::string(R"([
        {"at": 0.5, "call": "#ProfitController", "op": "FreeCash"},
        {"at": 0.6, "call": "#DataManager", "op": "Save"},
        {"at": 2.0, "expect": {"log": "cannot save preferences"}},
        {"expect": {"log": "the disk is full or the file-size limit is reached"}},
        {"expect": {"log": "could not be written"}}
    ])")));
    // The limit holds for each file by itself and not for pipes, so the log sent to the output
    // still arrives whole.
    const auto run = runGame({"--headless", "--data-dir", dir.path(), "--scene", "Karvossa", "--script", script,
                              "--log", "-"},
                             apptest::RunOptions().limitFileSize(64));
    // Writing past the limit raises SIGXFSZ, which by default ends the process; no signal here
    // means the game outlived it and saw the write fail as an error.
    EXPECT_EQ(run.signal, 0) << "ended by a signal (" << run.signal << ")";
    EXPECT_EQ(run.status, 0) << run.output;
    std::size_t reported = 0;
    // Counts the matches: the step of one past each hit keeps the search from finding the same
    // message again, and npos ends the loop.
    for (std::size_t at = 0; (at = run.output.find("error: cannot save preferences", at)) != std::string::npos; ++at)
        ++reported;
    EXPECT_EQ(reported, 1u) << "said once, however often it is tried";
    // Compares optionals, so a file that has vanished fails the check just as a changed one does.
    EXPECT_EQ(engine::readTextFile(dir.path() + "/prefs.json"), prefs) << "the old file is whole";
    EXPECT_EQ(engine::readTextFile(dir.path() + "/Pallorin.Data"), save) << "the old file is whole";
    EXPECT_TRUE(apptest::temporariesIn(dir.path()).empty());
}

} // namespace
