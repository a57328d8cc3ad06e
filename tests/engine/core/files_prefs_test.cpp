/*
 * Exercises how the engine keeps data on disk: atomic file replacement, the preferences store,
 * files moved aside, the choice of directories and the check on addresses to open. The preference
 * tests write through one test world, then start another on the same directory, or restart it, and
 * read back what survived. Several tests damage the file between the two worlds, and a log capture
 * set up before the second start shows what loading reported.
 */
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unistd.h>

using namespace engine;
using engine::testing::TempDir;
using engine::testing::TestWorld;

TEST(Files, AtomicReplaceLeavesTheOldFileWholeWhenAWriteFailsMidway) {
    TempDir dir;
    const std::string path = dir.path() + "/save.dat";
    ASSERT_TRUE(writeFileAtomic(path, std::string("old contents")));
    // The fault setting outlives this call, so it is set back to -1 before the next write, which
    // has to succeed. The write stops after 3 bytes, and the old contents must still be under the
    // real name.
    setWriteFaultAfterBytesForTesting(3);
    std::string error;
    EXPECT_FALSE(writeFileAtomic(path, std::string("new contents that do not fit"), &error));
    setWriteFaultAfterBytesForTesting(-1);
    EXPECT_NE(error.find("injected"), std::string::npos);
    EXPECT_EQ(readTextFile(path).value(), "old contents");
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    // The one file is save.dat itself, so the failed write removed its own temporary.
    EXPECT_EQ(files, 1);
    ASSERT_TRUE(writeFileAtomic(path, std::string("new")));
    EXPECT_EQ(readTextFile(path).value(), "new");
}

TEST(PrefsTest, ValuesKeepTheirKindAcrossARestart) {
    TestWorld w;
    Prefs::setInt("Activity", 3);
    Prefs::setFloat("SliderProgress", 0.25f);
    Prefs::setString("name", "Karvossa");
    w.step(); // written at the end of a frame that changed it
    EXPECT_TRUE(fileExists(w.dataDir() + "/prefs.json"));
    Prefs::setFloat("Volume", 1.0f);
    w.restart(); // and at exit
    EXPECT_EQ(Prefs::getInt("Activity"), 3);
    EXPECT_FLOAT_EQ(Prefs::getFloat("SliderProgress"), 0.25f);
    EXPECT_EQ(Prefs::getString("name"), "Karvossa");
    EXPECT_TRUE(Prefs::hasKey("Volume"));
    EXPECT_FLOAT_EQ(Prefs::getFloat("Volume", 0.0f), 1.0f);
    // The kind is stored with the value, so reading with the wrong getter gives the fallback, here
    // 7, instead of converting 1.0.
    EXPECT_EQ(Prefs::getInt("Volume", 7), 7) << "a float is not read as an int";
    Prefs::deleteKey("Activity");
    EXPECT_FALSE(Prefs::hasKey("Activity"));
    EXPECT_EQ(Prefs::getInt("Activity", -1), -1);
}

namespace {

// The value is pasted in as raw JSON: a string has to bring its own quotes, and a test can pass a
// value that doesn't fit the named type.
std::string prefsEntry(const std::string& key, const std::string& type, const std::string& value) {
    return "\"" + key + "\": {\"type\": \"" + type + "\", \"value\": " + value + "}";
}

} // namespace

TEST(PrefsTest, AFileThatIsNotPreferencesAtAllIsKeptAsideAndTheBackupIsLoaded) {
    TempDir dir;
    const std::string main = dir.path() + "/prefs.json";
    // Valid brackets nested 100000 deep, which would exhaust the stack of a parser that recursed
    // without a limit.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The number 1e400 is beyond even a double, so the whole file counts as broken. Compare 1e300
    // in the next test, which a double can hold and which costs only its own entry.
    for (const std::string& text : {std::string("{not json"), std::string("[1,2]"), deep,
                                   "{" + prefsEntry("cash", "float", "1e400") + "}"}) {
        // The directory is shared by all rounds, so the backup of the previous round must go, or
        // it could stand in for the one this round is to make.
        removeFile(main + ".bak");
        {
            TestWorld w(dir.path(), 1.0f / 60.0f);
            // Clears what the previous round left in the same directory, so that DrugLevel is
            // absent from this round's first save.
            Prefs::deleteAll();
            Prefs::setInt("cash", 340);
            w.step();
            // The second change makes a second save: prefs.json then holds cash and DrugLevel,
            // while the backup holds cash alone. That difference tells below which file was
            // loaded.
            Prefs::setInt("DrugLevel", 2);
            w.step(); // the file of the first save is now the backup
        }
        // Written only after the first world has closed, as its save at exit could otherwise
        // replace the broken text.
        ASSERT_TRUE(writeFileAtomic(main, text));
        LogCapture log;
        {
            TestWorld w(dir.path(), 1.0f / 60.0f);
            EXPECT_EQ(Prefs::getInt("cash"), 340) << text.substr(0, 20);
            EXPECT_FALSE(Prefs::hasKey("DrugLevel")) << "the backup is the file before the last save";
        }
        EXPECT_TRUE(log.contains(LogLevel::Warning, "loaded the backup " + main + ".bak"));
        EXPECT_TRUE(log.contains(LogLevel::Warning, "prefs.json.bad")) << text.substr(0, 20);
        EXPECT_EQ(readTextFile(main + ".bad").value(), text) << "the broken file is kept whole";
        // Makes sure that the next round reads its own broken file under this name.
        removeFile(main + ".bad");
    }
    // Without a backup the game starts with defaults.
    removeFile(main + ".bak");
    ASSERT_TRUE(writeFileAtomic(main, std::string("{not json")));
    TestWorld w(dir.path(), 1.0f / 60.0f);
    EXPECT_TRUE(Prefs::store().values().empty());
}

TEST(PrefsTest, ABadEntryIsDroppedWithAWarningAndEveryGoodOneIsKept) {
    struct Case {
        std::string entry;
        const char* said;
    };
    // Each case breaks the entry in one way. 4294967296 is 2 to the power of 32, past the int
    // maximum of 2147483647, and 1e300 is a finite double but far above the largest float, about
    // 3.4e38.
    const std::vector<Case> cases = {
        {prefsEntry("level", "int", "\"lots\""), "entry \"level\" is not an int, a float or a string"},
        {prefsEntry("level", "int", "4294967296"), "entry \"level\" is out of the range of an int"},
        {prefsEntry("level", "float", "1e300"), "entry \"level\" is not a finite float"},
        {prefsEntry("level", "float", "null"), "entry \"level\" is not an int, a float or a string"},
        {prefsEntry("level", "colour", "1"), "entry \"level\" is not an int, a float or a string"},
        {"\"level\": 7", "entry \"level\" is not an int, a float or a string"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The bad entry sits between good ones, so the checks on Volume and name show that loading
        // carries on after it.
        const std::string text = "{" + prefsEntry("cash", "int", "560") + ", " + c.entry + ", " +
                                 prefsEntry("Volume", "float", "0.5") + ", " +
                                 prefsEntry("name", "string", "\"Pal\"") + "}";
        ASSERT_TRUE(writeFileAtomic(dir.path() + "/prefs.json", text));
        LogCapture log;
        TestWorld w(dir.path(), 1.0f / 60.0f);
        EXPECT_EQ(Prefs::getInt("cash"), 560) << c.entry;
        EXPECT_FLOAT_EQ(Prefs::getFloat("Volume"), 0.5f) << c.entry;
        EXPECT_EQ(Prefs::getString("name"), "Pal") << c.entry;
        EXPECT_FALSE(Prefs::hasKey("level")) << c.entry;
        EXPECT_TRUE(log.contains(LogLevel::Warning, c.said)) << c.entry;
        // A single bad entry is enough for the copy, since the dropped value would otherwise be
        // lost with the next save.
        EXPECT_EQ(readTextFile(dir.path() + "/prefs.json.bad").value(), text) << "the old file is kept aside whole";
    }
}

TEST(PrefsTest, NonFiniteFloatsAreRefusedSoTheNextStartKeepsEveryPreference) {
    TempDir dir;
    {
        TestWorld w(dir.path(), 1.0f / 60.0f);
        Prefs::setInt("cash", 900);
        Prefs::setFloat("SliderProgress", 0.5f);
        LogCapture log;
        // As a float, 1e300 becomes infinity. JSON has no way to write infinity or NaN, so such
        // values have to be stopped before they reach the file.
        Prefs::setFloat("SliderProgress", static_cast<float>(1e300));
        Prefs::setFloat("Volume", std::nanf(""));
        EXPECT_EQ(log.count("is not a finite number"), 2u);
        EXPECT_FLOAT_EQ(Prefs::getFloat("SliderProgress"), 0.5f) << "the stored value stays";
        EXPECT_FALSE(Prefs::hasKey("Volume"));
    }
    // A new capture, so that the two refusals above don't count and only the messages of the
    // second start are checked.
    LogCapture log;
    TestWorld w(dir.path(), 1.0f / 60.0f);
    // The first world never stepped, so these values reached the file through the save at exit.
    EXPECT_EQ(Prefs::getInt("cash"), 900);
    EXPECT_FLOAT_EQ(Prefs::getFloat("SliderProgress"), 0.5f);
    EXPECT_FALSE(log.contains(LogLevel::Warning, "prefs.json"));
}

TEST(PrefsTest, AFailingSaveIsReportedOnceRetriedWithABackOffAndItsRecoveryIsSaidOnce) {
    TestWorld w;
    const std::string path = w.dataDir() + "/prefs.json";
    std::filesystem::create_directory(path); // stands for a full disk: nothing can replace it
    LogCapture log;
    Prefs::setInt("cash", 10);
    // Every frame brings a new change to save, yet the failure may be logged only once over all
    // 600 frames.
    for (int i = 0; i < 600; ++i) { // ten seconds, a change every frame
        Prefs::setInt("frame", i);
        w.step();
    }
    EXPECT_EQ(log.count("cannot save preferences"), 1u);
    EXPECT_EQ(log.count("saved again"), 0u);
    // This removes a directory only if it is empty, so the failed saves must have left nothing
    // inside it.
    std::filesystem::remove(path);
    w.stepSeconds(40.0f); // longer than the longest wait between tries
    EXPECT_EQ(log.count("saved again"), 1u);
    EXPECT_EQ(log.count("cannot save preferences"), 1u);
    EXPECT_TRUE(fileExists(path));
    w.restart();
    // The last value set in the loop, which ran from 0 to 599: the retry saves the current values,
    // not those of the first failed try.
    EXPECT_EQ(Prefs::getInt("frame"), 599);
}

TEST(Files, StaleTemporariesOfInterruptedWritesAreRemovedAtStart) {
    TempDir dir;
    const std::string d = dir.path();
    // A process id that cannot be running (above the kernel's limit), our own, and the pattern
    // of older builds without one.
    const std::vector<std::string> stale = {".prefs.json.tmp-4194399-a1B2c3", ".Pallorin.Data.tmpXy12Zq"};
    // Each name misses the pattern in some way: a process that is still running, no leading dot,
    // no temporary part, or an ending of five characters where the removed names have six.
    const std::vector<std::string> kept = {".prefs.json.tmp-" + std::to_string(::getpid()) + "-Q1w2E3",
                                           "notes.tmp", ".hidden", "Pallorin.Data.tmp123456",
                                           ".foo.tmp-12-short"};
    for (const auto& n : stale)
        ASSERT_TRUE(writeFileAtomic(d + "/" + n, std::string("x")));
    for (const auto& n : kept)
        ASSERT_TRUE(writeFileAtomic(d + "/" + n, std::string("x")));
    {
        LogCapture log;
        // The cleaning happens while the world starts, so the capture has to exist before it.
        TestWorld w(d, 1.0f / 60.0f);
        EXPECT_TRUE(log.contains(LogLevel::Info, "removed 2 temporary files"));
    }
    for (const auto& n : stale)
        EXPECT_FALSE(std::filesystem::exists(d + "/" + n)) << n;
    for (const auto& n : kept)
        EXPECT_TRUE(fileExists(d + "/" + n)) << n;
}

TEST(Files, FilesMovedAsideKeepTheLastFewInsteadOfOverwritingTheEarlierOne) {
    TempDir dir;
    const std::string path = dir.path() + "/Pallorin.Data";
    // Each move shifts the earlier files up by one number and drops the oldest. After six rounds
    // bad 5, 4 and 3 remain, and bad 0 to 2 are gone.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(writeFileAtomic(path, "bad " + std::to_string(i)));
        std::string aside;
        ASSERT_TRUE(moveAside(path, &aside));
        EXPECT_EQ(aside, path + ".bad");
    }
    EXPECT_EQ(readTextFile(path + ".bad").value(), "bad 5");
    EXPECT_EQ(readTextFile(path + ".bad.1").value(), "bad 4");
    EXPECT_EQ(readTextFile(path + ".bad.2").value(), "bad 3");
    EXPECT_FALSE(fileExists(path + ".bad.3")) << "three are kept";
    // A copy kept aside of a file identical to the newest one adds nothing.
    ASSERT_TRUE(writeFileAtomic(path, std::string("bad 5")));
    // Had the identical copy been added, bad 5 would have moved to .bad.1 and pushed bad 4 further
    // on.
    ASSERT_TRUE(keepCopyAside(path));
    EXPECT_EQ(readTextFile(path + ".bad.1").value(), "bad 4");
    EXPECT_EQ(readTextFile(path).value(), "bad 5") << "a copy leaves the file in place";
}

TEST(PathsTest, XdgDirectoriesWithOverrideAndRelativeValuesIgnored) {
    // The state and cache variables are left unset and the config one is relative, so all three
    // fall back to the defaults under HOME.
    const std::map<std::string, std::string> env = {{"HOME", "/home/p"},
                                                    {"XDG_DATA_HOME", "/x/data"},
                                                    {"XDG_CONFIG_HOME", "relative/config"}};
    Paths p = Paths::resolve("", env);
    EXPECT_EQ(p.dataDir, "/x/data/karvossa");
    EXPECT_EQ(p.configDir, "/home/p/.config/karvossa");
    EXPECT_EQ(p.stateDir, "/home/p/.local/state/karvossa");
    EXPECT_EQ(p.cacheDir, "/home/p/.cache/karvossa");
    // A directory given as the argument takes the place of all the separate ones, even where the
    // environment names an absolute path.
    Paths o = Paths::resolve("/tmp/run", env);
    EXPECT_EQ(o.dataDir, "/tmp/run");
    EXPECT_EQ(o.cacheDir, "/tmp/run");
    auto withEnv = env;
    withEnv["KARVOSSA_DATA_DIR"] = "/tmp/env";
    EXPECT_EQ(Paths::resolve("", withEnv).configDir, "/tmp/env");
    // A cache directory of its own moves only the caches, over the data directory too.
    withEnv["KARVOSSA_CACHE_DIR"] = "/tmp/shared-cache";
    // Both variables and the argument are set here: the argument wins over KARVOSSA_DATA_DIR, but
    // not over KARVOSSA_CACHE_DIR.
    const Paths shared = Paths::resolve("/tmp/run", withEnv);
    EXPECT_EQ(shared.cacheDir, "/tmp/shared-cache");
    EXPECT_EQ(shared.dataDir, "/tmp/run");
}

TEST(ApplicationTest, OnlyHttpsAddressesAreOpened) {
    TestWorld w;
    EXPECT_TRUE(Application::openURL("https://example.org/store"));
    EXPECT_FALSE(Application::openURL("http://example.org"));
    EXPECT_FALSE(Application::openURL("file:///etc/passwd"));
    // The https prefix alone is not enough: this address also holds a space and a semicolon, and
    // it is refused as a whole.
    EXPECT_FALSE(Application::openURL("https://x.org/; rm -rf ~"));
    // Refused addresses must leave no trace in the list, so it holds just the first one.
    EXPECT_EQ(w->application().openedUrls, std::vector<std::string>{"https://example.org/store"});
}
