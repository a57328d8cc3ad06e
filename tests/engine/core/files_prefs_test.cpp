#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace engine;
using engine::testing::TempDir;
using engine::testing::TestWorld;

TEST(Files, AtomicReplaceLeavesTheOldFileWholeWhenAWriteFailsMidway) {
    TempDir dir;
    const std::string path = dir.path() + "/save.dat";
    ASSERT_TRUE(writeFileAtomic(path, std::string("old contents")));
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
    EXPECT_EQ(Prefs::getInt("Volume", 7), 7) << "a float is not read as an int";
    Prefs::deleteKey("Activity");
    EXPECT_FALSE(Prefs::hasKey("Activity"));
    EXPECT_EQ(Prefs::getInt("Activity", -1), -1);
}

TEST(PrefsTest, ACorruptFileIsMovedAsideAndTheGameStartsWithDefaults) {
    TempDir dir;
    for (const char* text : {"{not json", "[1,2]", "{\"cash\": {\"type\": \"int\", \"value\": \"lots\"}}"}) {
        ASSERT_TRUE(writeFileAtomic(dir.path() + "/prefs.json", std::string(text)));
        removeFile(dir.path() + "/prefs.json.bad");
        LogCapture log;
        {
            TestWorld w(dir.path(), 1.0f / 60.0f);
            EXPECT_FALSE(Prefs::hasKey("cash")) << text;
        }
        EXPECT_TRUE(log.contains(LogLevel::Warning, "prefs.json.bad")) << text;
        EXPECT_EQ(readTextFile(dir.path() + "/prefs.json.bad").value(), text);
    }
}

TEST(PathsTest, XdgDirectoriesWithOverrideAndRelativeValuesIgnored) {
    const std::map<std::string, std::string> env = {{"HOME", "/home/p"},
                                                    {"XDG_DATA_HOME", "/x/data"},
                                                    {"XDG_CONFIG_HOME", "relative/config"}};
    Paths p = Paths::resolve("", env);
    EXPECT_EQ(p.dataDir, "/x/data/karvossa");
    EXPECT_EQ(p.configDir, "/home/p/.config/karvossa");
    EXPECT_EQ(p.stateDir, "/home/p/.local/state/karvossa");
    EXPECT_EQ(p.cacheDir, "/home/p/.cache/karvossa");
    Paths o = Paths::resolve("/tmp/run", env);
    EXPECT_EQ(o.dataDir, "/tmp/run");
    EXPECT_EQ(o.cacheDir, "/tmp/run");
    auto withEnv = env;
    withEnv["KARVOSSA_DATA_DIR"] = "/tmp/env";
    EXPECT_EQ(Paths::resolve("", withEnv).configDir, "/tmp/env");
    // A cache directory of its own moves only the caches, over the data directory too.
    withEnv["KARVOSSA_CACHE_DIR"] = "/tmp/shared-cache";
    const Paths shared = Paths::resolve("/tmp/run", withEnv);
    EXPECT_EQ(shared.cacheDir, "/tmp/shared-cache");
    EXPECT_EQ(shared.dataDir, "/tmp/run");
}

TEST(ApplicationTest, OnlyHttpsAddressesAreOpened) {
    TestWorld w;
    EXPECT_TRUE(Application::openURL("https://example.org/store"));
    EXPECT_FALSE(Application::openURL("http://example.org"));
    EXPECT_FALSE(Application::openURL("file:///etc/passwd"));
    EXPECT_FALSE(Application::openURL("https://x.org/; rm -rf ~"));
    EXPECT_EQ(w->application().openedUrls, std::vector<std::string>{"https://example.org/store"});
}
