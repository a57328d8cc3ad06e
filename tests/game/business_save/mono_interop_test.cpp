// Both directions against the .NET runtime's own BinaryFormatter under Mono: files it writes load
// here as the same graph, and files written here load there as the same graph.
#include "game/business/game_data_codec.h"
#include "tests/game/business_save/graph_dump.h"
#include "tests/game/business_save/mono_interop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using karvossa_test::MonoInterop;

// All tests here share the one compiled program and its temporary folder, so each picks file names
// through path() that differ by scenario and by the side that wrote them.
class MonoInteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the bodies can
        // use mono() without checking it again.
        if (!mono().ready())
            FAIL() << mono().problem();
    }
    static MonoInterop& mono() { return MonoInterop::instance(); }

    static std::string path(const std::string& name) { return (mono().dir() / name).string(); }

    static std::vector<std::uint8_t> readFile(const std::string& file) {
        // Stream buffer iterators copy raw bytes without skipping white space. A file that cannot
        // be opened yields an empty vector, which then shows up as a decoding or comparison
        // failure.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // The runtime writes the scenario; returns its dump and the bytes.
    static std::pair<std::string, std::vector<std::uint8_t>> runtimeWrites(const std::string& scenario) {
        std::string file = path(scenario + ".runtime");
        MonoInterop::Run run = mono().run({"write", scenario, file});
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // pair, so a failed run is recorded and the caller carries on.
        EXPECT_EQ(run.exitCode, 0) << run.out;
        return {run.out, readFile(file)};
    }
};

TEST_F(MonoInteropTest, GraphsTheRuntimeWritesLoadAsTheSameGraph) {
    for (const char* scenario : {"empty", "mails", "long-null-runs", "bench"}) {
        auto [dump, bytes] = runtimeWrites(scenario);
        game::GameDataDecodeResult r = game::decodeGameData(bytes);
        // Has to be fatal, because the next line dereferences r.data.
        ASSERT_EQ(r.status, game::GameDataDecodeStatus::Ok) << scenario << ": " << r.message;
        EXPECT_EQ(karvossa_test::dumpGameData(*r.data), dump) << scenario;
    }
}

TEST_F(MonoInteropTest, NullPartsTheRuntimeWritesLoadAsEmptyParts) {
    auto [dump, bytes] = runtimeWrites("null-parts");
    // The two dumps differ by design: the runtime keeps null parts as null, while the decoder
    // turns them into empty lists. The counter, 4, must survive beside the null Container.
    EXPECT_EQ(dump, "TotalMailsCounter 4\nContainer null\nPlayerOwnedItemsContainer null\n");
    game::GameDataDecodeResult r = game::decodeGameData(bytes);
    ASSERT_EQ(r.status, game::GameDataDecodeStatus::Ok) << r.message;
    EXPECT_EQ(karvossa_test::dumpGameData(*r.data), "TotalMailsCounter 4\nContainer 0\nPlayerOwnedItems 0\n");
}

TEST_F(MonoInteropTest, ARuntimeFileWhoseRootIsNotAGameDataIsReportedAsSuch) {
    auto [dump, bytes] = runtimeWrites("not-game-data");
    game::GameDataDecodeResult r = game::decodeGameData(bytes);
    EXPECT_EQ(r.status, game::GameDataDecodeStatus::NotGameData) << r.message;
    // The status alone is not enough: a refused file must also leave no partly built graph behind.
    EXPECT_EQ(r.data, nullptr);
}

TEST_F(MonoInteropTest, FilesWrittenHereLoadInTheRuntimeAsTheSameGraph) {
    const std::vector<std::pair<const char*, game::GameData>> graphs = {
        {"empty", game::GameData{}},
        {"mails", karvossa_test::mailsScenario()},
        {"bench", karvossa_test::benchScenario()},
    };
    for (const auto& [name, graph] : graphs) {
        std::vector<std::uint8_t> bytes = game::encodeGameData(graph);
        ASSERT_FALSE(bytes.empty());
        std::string file = path(std::string(name) + ".ours");
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the runtime opens it below.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        MonoInterop::Run run = mono().run({"read", file});
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.out;
        // The runtime prints its dump on standard output only, so this compares what it loaded
        // with the graph that was encoded.
        EXPECT_EQ(run.out, karvossa_test::dumpGameData(graph)) << name;
    }
}

TEST_F(MonoInteropTest, ANewGameDataIsWrittenByteForByteAsTheRuntimeWritesIt) {
    // Empty lists have neither spare capacity nor changes counted in their version, so nothing of
    // the runtime's list bookkeeping can differ.
    auto [dump, bytes] = runtimeWrites("empty");
    EXPECT_EQ(game::encodeGameData(game::GameData{}), bytes);
}

} // namespace
