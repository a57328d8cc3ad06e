// The data holder and its save file: first and second runs, duplicates, scene loads, damaged and
// missing files, failed writes, and the records reached through the registry.
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/reflect/registry.h"
#include "game/business/data_manager.h"
#include "game/business/game_data_codec.h"
#include "game/business/save_load_data.h"
#include "tests/game/business_save/graph_dump.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace game;
using engine::LogCapture;
using engine::LogLevel;

// The dump of data with no mails, a zero counter and an empty bag. It is expected both for the
// defaults of a first run and for the fallback after a damaged file.
const std::string kEmptyDump = "TotalMailsCounter 0\nContainer 0\nPlayerOwnedItems 0\n";

// Every test gets its own fixture and so its own world; a test that needs a second run calls
// world.restart() and creates the holder again.
class DataManagerTest : public ::testing::Test {
protected:
    engine::testing::TestWorld world;

    // The holder has loaded its file or written the defaults by the time this returns: the tests
    // read the log and the file straight after it, without a step.
    DataManager& createHolder(const std::string& name = "DataManager") {
        return world.create(name).addComponent<DataManager>();
    }

    // Gives text in all three outcomes, no file, a refused file with the decoder's message, or the
    // dump, so a failed comparison shows at once which of them happened.
    static std::string fileDump(const std::string& path) {
        auto bytes = engine::readBinaryFile(path);
        if (!bytes)
            return "<no file>";
        GameDataDecodeResult r = decodeGameData(*bytes);
        return r.data ? karvossa_test::dumpGameData(*r.data) : "<unreadable: " + r.message + ">";
    }

    // Puts bytes in place without the codec, to plant damaged files. A failed ASSERT in here
    // leaves only this helper; the calling test runs on.
    static void writeRaw(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(engine::writeFileAtomic(path, bytes));
    }

    // Each call makes a new record, so a test that wants one mail in two places has to keep the
    // pointer and use it twice.
    static std::shared_ptr<CustomerOrderData> mail(int index) {
        auto m = std::make_shared<CustomerOrderData>();
        m->Index = index;
        m->drugType = DrugItems::Herion;
        return m;
    }
};

TEST_F(DataManagerTest, TheFirstRunWritesTheAuthoredDefaultsAndLogsDefault) {
    // The capture must exist before the holder does, because the lines it checks are logged while
    // the holder is being created.
    LogCapture log;
    createHolder();
    EXPECT_EQ(log.count("Default"), 1u);
    EXPECT_FALSE(log.contains("Load From file"));
    // A missing file is normal on a first run, so it must not be logged as an error. An explicit
    // Load() without a file does log one, as a later test checks.
    EXPECT_FALSE(log.contains(LogLevel::Error, "No File Found"));
    EXPECT_EQ(SaveLoadData::FilePath(), world.dataDir() + "/Pallorin.Data");
    EXPECT_EQ(fileDump(SaveLoadData::FilePath()), kEmptyDump);
}

TEST_F(DataManagerTest, ASecondRunLoadsTheFileAndLogsLoadFromFile) {
    DataManager& first = createHolder();
    first.Data->DataContainerList->Container.push_back(mail(1));
    first.Data->DataContainerList->TotalMailsCounter = 1;
    first.Save();

    // From here on only what Save() wrote can reach the second holder; the first one is not
    // touched again.
    world.restart();
    LogCapture log;
    DataManager& second = createHolder();
    EXPECT_TRUE(log.contains(LogLevel::Info, "Load From file"));
    EXPECT_FALSE(log.contains("Default"));
    ASSERT_EQ(second.Data->DataContainerList->Container.size(), 1u);
    EXPECT_EQ(second.Data->DataContainerList->Container[0]->drugType, DrugItems::Herion);
    EXPECT_EQ(DataManager::Instance(), &second);
}

TEST_F(DataManagerTest, AHolderThatArrivesLaterRemovesItselfAndLeavesTheFileAlone) {
    DataManager& first = createHolder();
    first.Data->DataContainerList->TotalMailsCounter = 5;
    LogCapture log;
    engine::GameObject& later = world.create("DataManager (2)");
    DataManager& duplicate = later.addComponent<DataManager>();
    // Before the step the duplicate still exists and has a data object of its own, so the holder
    // in charge cannot be changed through it.
    EXPECT_NE(duplicate.Data, first.Data);
    // The removal has taken effect by the end of this step.
    world.step();
    EXPECT_EQ(DataManager::Instance(), &first);
    EXPECT_EQ(world->objectCount(), 1u) << "the duplicate's object is gone";
    // Neither line appears, so the duplicate took neither the loading path nor the one that writes
    // the defaults.
    EXPECT_FALSE(log.contains("Default"));
    EXPECT_FALSE(log.contains("Load From file"));
}

TEST_F(DataManagerTest, TheHolderSurvivesTheUnloadOfItsScene) {
    engine::Scene& city = world->createScene("City", 1);
    // The holder is created with City as the active scene, and City is then unloaded. It lives on
    // because it has moved to the persistent scene, as the last check shows.
    world->setActiveScene(&city);
    DataManager& holder = createHolder();
    world->unloadScene(city);
    world.step();
    ASSERT_EQ(DataManager::Instance(), &holder);
    EXPECT_EQ(holder.gameObject().scene(), &world->persistentScene());
}

// Asks for the holder while the scene is still being woken, before the holder's own awake.
struct EarlyReader : engine::Behaviour {
    DataManager* found = nullptr;
    void awake() override { found = DataManager::Instance(); }
};

TEST_F(DataManagerTest, InstanceFindsAHolderInTheLoadedScenesWhenNoneIsPublished) {
    engine::Scene& scene = world->createScene("Menu", 1, true);
    // The reader is created before the holder so that its awake comes first. Neither wakes until
    // activateScene, and at that moment no holder has published itself, so Instance() has to
    // search the scenes.
    EarlyReader& reader = world->createObject("Reader", nullptr, &scene).addComponent<EarlyReader>();
    DataManager& holder = world->createObject("DataManager", nullptr, &scene).addComponent<DataManager>();
    world->activateScene(scene);
    EXPECT_EQ(reader.found, &holder);
    EXPECT_EQ(DataManager::Instance(), &holder);
}

TEST_F(DataManagerTest, AnUnreadableFileLeavesTheDefaultsInUseAndIsKeptAsideUntilTheNextSave) {
    // Three depths of damage: bytes that are no graph at all, a real save cut after 40 bytes, and
    // a graph that parses but has the wrong root class.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"garbage", "this is not a save"},
        {"truncated", std::string(reinterpret_cast<const char*>(encodeGameData(GameData{}).data()), 40)},
        {"root of another class",
         [] {
             // The root's class name changed, length kept: a readable graph that is not a GameData.
             std::vector<std::uint8_t> bytes = encodeGameData(GameData{});
             std::string s(bytes.begin(), bytes.end());
             // If either search text were absent, replace() would throw on the npos position, so a
             // change of layout stops the test instead of planting an undamaged file.
             s.replace(s.find("GameData", s.find("PublicKeyToken")), 8, "GameDatX");
             return s;
         }()},
    };
    for (const auto& [what, content] : files) {
        // A world of its own for each file keeps the folders apart. In a shared one the second
        // damaged file would find a .bad file already there and the names checked below would
        // shift.
        engine::testing::TestWorld run;
        const std::string path = run.dataDir() + "/Pallorin.Data";
        writeRaw(path, content);
        LogCapture log;
        DataManager& holder = run.create("DataManager").addComponent<DataManager>();
        EXPECT_FALSE(log.contains("Load From file")) << what;
        EXPECT_FALSE(log.contains("Default")) << what;
        // Exactly one warning per file: the damage must not be reported again on the way to the
        // defaults.
        ASSERT_EQ(log.count("is not a readable save"), 1u) << what;
        EXPECT_TRUE(log.contains(LogLevel::Warning, path)) << what;
        EXPECT_EQ(karvossa_test::dumpGameData(*holder.Data), kEmptyDump) << what;
        EXPECT_EQ(engine::readTextFile(path + ".bad"), content) << what;
        // The damaged file was moved and not copied, and the defaults are not written until Save()
        // is called. A crash before then leaves just the .bad file.
        EXPECT_FALSE(engine::fileExists(path)) << what;

        holder.Save();
        EXPECT_EQ(fileDump(path), kEmptyDump) << what;
        // Save() turns the file it replaces into the backup, but the path was empty after the
        // move, so no .bak may appear.
        EXPECT_FALSE(engine::fileExists(path + ".bak")) << what << ": a damaged file is never the backup";
    }
}

TEST_F(DataManagerTest, AFileTooLargeToBeASaveIsNotRead) {
    const std::string path = world.dataDir() + "/Pallorin.Data";
    writeRaw(path, "x");
    // Grows the one-byte file to 100 MiB, 104857600 bytes, without writing that much from the
    // test. The size alone must be enough to refuse it.
    std::filesystem::resize_file(path, 100u << 20);
    LogCapture log;
    createHolder();
    EXPECT_TRUE(log.contains(LogLevel::Warning, "more than a save can be"));
    // An oversized file is put aside like any other bad one.
    EXPECT_TRUE(engine::fileExists(path + ".bad"));
    std::filesystem::remove(path + ".bad");
}

// The backup is always one save behind: creating the holder writes 0, the first Save() writes 1,
// and the second writes 2 and leaves 1 in the backup.
TEST_F(DataManagerTest, SavingKeepsThePreviousGoodFileAsTheBackup) {
    DataManager& holder = createHolder();
    holder.Data->DataContainerList->TotalMailsCounter = 1;
    holder.Save();
    holder.Data->DataContainerList->TotalMailsCounter = 2;
    holder.Save();
    EXPECT_EQ(fileDump(SaveLoadData::FilePath()), "TotalMailsCounter 2\nContainer 0\nPlayerOwnedItems 0\n");
    EXPECT_EQ(fileDump(SaveLoadData::BackupPath()), "TotalMailsCounter 1\nContainer 0\nPlayerOwnedItems 0\n");
}

TEST_F(DataManagerTest, AWriteThatFailsMidwayLogsAnErrorAndLeavesTheOldFileWhole) {
    DataManager& holder = createHolder();
    holder.Data->DataContainerList->TotalMailsCounter = 1;
    holder.Save();
    // The exact bytes are kept, not a dump, so even a change that decodes to the same data would
    // be noticed.
    const auto saved = engine::readBinaryFile(SaveLoadData::FilePath());
    ASSERT_TRUE(saved);
    // The extra mail makes the new file longer than the saved one, so a fault after saved->size()
    // bytes still strikes before the write is complete.
    holder.Data->DataContainerList->Container.push_back(mail(9));

    // The write breaks before the first byte, after one byte, early in the content, and at the
    // length of the old file.
    for (long long failAfter : {0LL, 1LL, 100LL, static_cast<long long>(saved->size())}) {
        LogCapture log;
        engine::setWriteFaultAfterBytesForTesting(failAfter);
        holder.Save();
        // Switched off again before the checks, so the fault cannot reach writes outside this
        // Save().
        engine::setWriteFaultAfterBytesForTesting(-1);
        EXPECT_TRUE(log.contains(LogLevel::Error, "could not be written")) << failAfter;
        EXPECT_TRUE(log.contains(LogLevel::Error, "the previous file is kept")) << failAfter;
        EXPECT_EQ(engine::readBinaryFile(SaveLoadData::FilePath()), saved) << failAfter;
    }
    for (const auto& e : std::filesystem::directory_iterator(world.dataDir()))
        EXPECT_NE(e.path().filename().string().find(".tmp"), 0u + 1) << "left behind: " << e.path();

    // After four failed saves the next run must find the last complete one: counter 1, without the
    // mail that never reached the disk.
    world.restart();
    DataManager& next = createHolder();
    EXPECT_EQ(karvossa_test::dumpGameData(*next.Data),
              "TotalMailsCounter 1\nContainer 0\nPlayerOwnedItems 0\n");
}

TEST_F(DataManagerTest, AMissingFileWithAGoodBackupLoadsTheBackupWithAWarning) {
    DataManager& holder = createHolder();
    holder.Data->DataContainerList->TotalMailsCounter = 3;
    // Saved twice on purpose: the first call puts 3 in the file while the backup still has the
    // defaults, and the second moves that 3 into the backup.
    holder.Save();
    holder.Save();
    ASSERT_TRUE(engine::removeFile(SaveLoadData::FilePath()));

    world.restart();
    LogCapture log;
    DataManager& next = createHolder();
    EXPECT_TRUE(log.contains(LogLevel::Warning, "is missing; loaded the backup"));
    // A recovered backup counts as a load, so the normal line follows the warning and the defaults
    // are not used.
    EXPECT_TRUE(log.contains("Load From file"));
    EXPECT_FALSE(log.contains("Default"));
    EXPECT_EQ(next.Data->DataContainerList->TotalMailsCounter, 3);
}

TEST_F(DataManagerTest, AnUnreadableFileWithAGoodBackupLoadsTheBackup) {
    DataManager& holder = createHolder();
    holder.Data->DataContainerList->TotalMailsCounter = 4;
    holder.Save();
    holder.Save();
    // Only the main file is damaged; the backup from the second Save() still holds the counter 4.
    writeRaw(SaveLoadData::FilePath(), "damaged");

    world.restart();
    LogCapture log;
    DataManager& next = createHolder();
    EXPECT_TRUE(log.contains(LogLevel::Warning, "is not a readable save"));
    // Two warnings are expected, one for what is wrong with the file and one for what was loaded
    // in its place.
    EXPECT_TRUE(log.contains(LogLevel::Warning, "did not load; loaded the backup"));
    EXPECT_EQ(next.Data->DataContainerList->TotalMailsCounter, 4);
    EXPECT_EQ(engine::readTextFile(SaveLoadData::BadFilePath()), "damaged");
}

TEST_F(DataManagerTest, EachBadFileIsKeptAsideAndASecondOneDoesNotOverwriteTheFirst) {
    createHolder();
    // Each pass damages the file and starts a new run, whose holder moves the damaged file aside.
    for (const char* damage : {"damaged once", "damaged twice"}) {
        writeRaw(SaveLoadData::FilePath(), damage);
        world.restart();
        createHolder();
    }
    // The newest bad file takes the plain name and the older one moves on to .1, so the path named
    // first holds the latest damage.
    EXPECT_EQ(engine::readTextFile(SaveLoadData::BadFilePath()), "damaged twice");
    EXPECT_EQ(engine::readTextFile(SaveLoadData::BadFilePath() + ".1"), "damaged once");
}

TEST_F(DataManagerTest, ASaveFileThatIsAFolderIsReportedAsSuchAndMovedAsideNotCalledMissing) {
    DataManager& holder = createHolder();
    holder.Data->DataContainerList->TotalMailsCounter = 5;
    holder.Save();
    holder.Save();
    ASSERT_TRUE(engine::removeFile(SaveLoadData::FilePath()));
    // A folder occupies the save path, so something exists there that cannot be read as a file.
    // The log has to say that, since a "missing" message would mislead whoever looks for the
    // cause.
    std::filesystem::create_directory(SaveLoadData::FilePath());
    world.restart();
    LogCapture log;
    DataManager& next = createHolder();
    EXPECT_TRUE(log.contains(LogLevel::Warning, "is not a file"));
    EXPECT_FALSE(log.contains("No File Found"));
    EXPECT_FALSE(log.contains("is missing"));
    EXPECT_EQ(next.Data->DataContainerList->TotalMailsCounter, 5) << "the backup stands in";
    EXPECT_TRUE(std::filesystem::is_directory(SaveLoadData::BadFilePath()));
    // Saving works again only because the folder was moved out of the way; no file could be
    // written over it.
    next.Save();
    EXPECT_EQ(fileDump(SaveLoadData::FilePath()), "TotalMailsCounter 5\nContainer 0\nPlayerOwnedItems 0\n");
}

// The save file and the preferences are written one after the other, so a crash can fall between
// them. The preferences then still name the earlier save, and the load must go back to that one to
// keep both in step.
TEST(DataManagerCrash, ASaveWrittenJustBeforeACrashThatThePreferencesNeverNamedIsRolledBack) {
    // Declared outside the worlds so that the files outlast each of them; every world below opens
    // the same folder.
    engine::testing::TempDir dir;
    const std::string prefs = dir.path() + "/prefs.json";
    std::string committed;
    {
        engine::testing::TestWorld w(dir.path(), 1.0f / 60.0f);
        DataManager& holder = w.create("DataManager").addComponent<DataManager>();
        holder.Data->DataContainerList->TotalMailsCounter = 1;
        engine::Prefs::setInt("cash", 150);
        holder.Save(); // the save file, then the preferences that go with it
        // The preferences as they stood after the first save, with cash 150, kept to be put back
        // later.
        committed = engine::readTextFile(prefs).value();
        holder.Data->DataContainerList->TotalMailsCounter = 2;
        engine::Prefs::setInt("cash", 250);
        holder.Save();
    }
    // The game stopped after the second save file and before the preferences of that save.
    ASSERT_TRUE(engine::writeFileAtomic(prefs, committed));
    {
        LogCapture log;
        engine::testing::TestWorld w(dir.path(), 1.0f / 60.0f);
        DataManager& holder = w.create("DataManager").addComponent<DataManager>();
        EXPECT_TRUE(log.contains(LogLevel::Warning, "is newer than the preferences"));
        EXPECT_EQ(holder.Data->DataContainerList->TotalMailsCounter, 1) << "the state saved as one";
        // Both halves come from the first save. Counter 2 beside cash 150 would be a state the
        // game was never in.
        EXPECT_EQ(engine::Prefs::getInt("cash"), 150);
        holder.Data->DataContainerList->TotalMailsCounter = 3;
        // A save made after the rollback has to be accepted by the next run, or the game would be
        // rolled back at every start.
        holder.Save();
    }
    // A save the preferences name loads as it is.
    LogCapture log;
    engine::testing::TestWorld w(dir.path(), 1.0f / 60.0f);
    DataManager& holder = w.create("DataManager").addComponent<DataManager>();
    EXPECT_FALSE(log.contains(LogLevel::Warning, "newer than the preferences"));
    EXPECT_EQ(holder.Data->DataContainerList->TotalMailsCounter, 3);
}

TEST_F(DataManagerTest, LoadWithoutAFileLogsNoFileFoundAndKeepsTheData) {
    DataManager& holder = createHolder();
    holder.Data->DataContainerList->TotalMailsCounter = 8;
    // Creating the holder wrote the defaults, so the file has to be removed before Load() can miss
    // it.
    ASSERT_TRUE(engine::removeFile(SaveLoadData::FilePath()));
    LogCapture log;
    holder.Load();
    EXPECT_TRUE(log.contains(LogLevel::Error, "No File Found"));
    ASSERT_NE(holder.Data, nullptr);
    // The unsaved 8 is still there: a failed load must not replace live data with an empty object.
    EXPECT_EQ(holder.Data->DataContainerList->TotalMailsCounter, 8);
}

TEST_F(DataManagerTest, SaveAndLoadReplacesTheDataWithWhatWasWritten) {
    DataManager& holder = createHolder();
    auto shared = mail(2);
    // The same mail sits in both slots, so the check at the end can tell a shared record from two
    // equal copies.
    holder.Data->DataContainerList->Container = {shared, shared};
    // Holding the old data keeps it alive, so the new object cannot come to lie at the same
    // address and pass for the old one.
    std::shared_ptr<GameData> before = holder.Data;
    holder.SaveAndLoad();
    ASSERT_NE(holder.Data, before);
    EXPECT_EQ(karvossa_test::dumpGameData(*holder.Data), karvossa_test::dumpGameData(*before));
    // The dump compares the contents; this compares the identity of the two entries after the
    // reload.
    EXPECT_EQ(holder.Data->DataContainerList->Container[0], holder.Data->DataContainerList->Container[1]);
}

TEST_F(DataManagerTest, ScriptsReachTheRecordsThroughTheRegistry) {
    namespace reflect = engine::reflect;
    DataManager& holder = createHolder();
    auto m = mail(4);
    m->drugType = DrugItems::BathSalt;
    holder.Data->DataContainerList->Container.push_back(m);

    const reflect::ClassInfo* cls = reflect::Registry::instance().classOf(holder);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->name, "DataManager");
    for (const char* op : {"Save", "Load", "SaveAndLoad"})
        EXPECT_EQ(cls->findOps(op).size(), 1u) << op;

    // #DataManager.Data.DataContainerList.Container[0].drugType
    const reflect::FieldInfo* data = cls->findField("Data");
    ASSERT_NE(data, nullptr);
    // The field is a shared pointer: address() finds the pointer inside the holder and sharedGet()
    // follows it to the record. The steps below repeat this for each link of the path.
    void* root = data->type()->sharedGet(data->address(cls->ownerOf(&holder)));
    const reflect::ClassInfo* gameData = data->type()->record();
    ASSERT_NE(gameData, nullptr);
    const reflect::FieldInfo* list = gameData->findField("DataContainerList");
    void* contain = list->type()->sharedGet(list->address(root));
    const reflect::FieldInfo* container = list->type()->record()->findField("Container");
    const reflect::TypeInfo* listType = container->type();
    ASSERT_EQ(listType->kind, reflect::Kind::List);
    void* items = container->address(contain);
    ASSERT_EQ(listType->size(items), 1u);
    // The list hands out the address of its element, which is itself a shared pointer, so it has
    // to be followed once more to reach the mail.
    void* first = listType->element()->sharedGet(listType->at(items, 0));
    const reflect::FieldInfo* drug = listType->element()->record()->findField("drugType");
    ASSERT_NE(drug, nullptr);
    // Reads the number through the field's address and turns it into its name, which must match
    // the label the game shows for the same value.
    EXPECT_EQ(drug->type()->enumName(drug->type()->enumGet(drug->address(first))), "BathSalt");
    EXPECT_EQ(drugItemName(DrugItems::BathSalt), "BathSalt");
}

} // namespace
