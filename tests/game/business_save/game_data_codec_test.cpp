// The save file's bytes: graphs come back whole with their sharing, only the saved classes are
// taken, and damaged files are refused without a partial result.
#include "engine/serial/nrbf.h"
#include "game/business/game_data_codec.h"
#include "tests/game/business_save/graph_dump.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace game;
namespace nrbf = engine::nrbf;

// A small graph that has something of each kind: a mail, an empty slot after it, a counter, and
// one bag entry. The messages expected in the spoiled cases count on it, such as "99 for 2 items"
// for its two mail slots.
GameData smallGraph() {
    GameData g;
    auto mail = std::make_shared<CustomerOrderData>();
    mail->Index = 2;
    mail->drugType = DrugItems::BathSalt;
    g.DataContainerList->Container = {mail, nullptr};
    g.DataContainerList->TotalMailsCounter = 2;
    auto entry = std::make_shared<SupplierOrderData>();
    entry->UserOwnedItemQuantity = 4;
    g.PlayerOwnedItemsContainer->PlayerOwnedItems = {entry};
    return g;
}

// 7 has no enumerator, so its label is the plain number; a value from a damaged or newer file
// still gets some text.
TEST(DrugItems, LabelsShowTheEnumeratorNameOrTheNumber) {
    const std::vector<std::pair<DrugItems, std::string>> cases = {{DrugItems::Marijuana, "Marijuana"},
                                                                  {DrugItems::BathSalt, "BathSalt"},
                                                                  {DrugItems::Herion, "Herion"},
                                                                  {static_cast<DrugItems>(7), "7"}};
    for (const auto& [item, label] : cases)
        EXPECT_EQ(drugItemName(item), label);
}

// Null lists and empty lists are different things in the file; a new game must come back with
// real, empty parts that callers can use without a check.
TEST(GameDataCodec, ANewGameDataReadsBackAsAnEmptyMailListCounterAndBag) {
    GameDataDecodeResult r = decodeGameData(encodeGameData(GameData{}));
    ASSERT_EQ(r.status, GameDataDecodeStatus::Ok) << r.message;
    EXPECT_EQ(r.data->DataContainerList->TotalMailsCounter, 0);
    EXPECT_TRUE(r.data->DataContainerList->Container.empty());
    EXPECT_TRUE(r.data->PlayerOwnedItemsContainer->PlayerOwnedItems.empty());
}

TEST(GameDataCodec, SavedGraphsReadBackAsTheSameGraph) {
    // The graphs are compared by their dumps, so a failure prints both sides in readable form.
    for (const GameData& g : {smallGraph(), karvossa_test::mailsScenario(), karvossa_test::benchScenario()}) {
        GameDataDecodeResult r = decodeGameData(encodeGameData(g));
        ASSERT_EQ(r.status, GameDataDecodeStatus::Ok) << r.message;
        EXPECT_EQ(karvossa_test::dumpGameData(*r.data), karvossa_test::dumpGameData(g));
    }
}

TEST(GameDataCodec, SharedRecordsStaySharedAfterAReload) {
    GameDataDecodeResult r = decodeGameData(encodeGameData(karvossa_test::mailsScenario()));
    ASSERT_EQ(r.status, GameDataDecodeStatus::Ok) << r.message;
    const auto& mails = r.data->DataContainerList->Container;
    const auto& bag = r.data->PlayerOwnedItemsContainer->PlayerOwnedItems;
    // ASSERT and not EXPECT, because the lines below index into both lists.
    ASSERT_EQ(mails.size(), 8u);
    ASSERT_EQ(bag.size(), 3u);
    EXPECT_EQ(mails[0], mails[3]);
    // Guards the check above it: a decoder that returned one record for every slot would pass the
    // equality but fail here.
    EXPECT_NE(mails[0], mails[1]);
    EXPECT_EQ(bag[0], bag[2]);
    mails[0]->IsComplete = true;
    EXPECT_TRUE(mails[3]->IsComplete) << "a change through one holder shows through the other";
}

// The save file read as a generic graph, for tests that alter it before decoding.
struct Parsed {
    nrbf::Graph g;

    // Encodes the data and reads it back with the generic reader, which exposes classes, objects
    // and values as plain tables that a test can edit before decode().
    explicit Parsed(const GameData& data) {
        nrbf::ReadResult r = nrbf::readGraph(encodeGameData(data));
        EXPECT_TRUE(r.ok()) << r.message;
        g = std::move(*r.graph);
    }

    // Returns the position of the class in the graph's table, the number that objects carry as
    // classIndex. A wrong name fails the test and returns 0 so that the code can go on.
    std::uint32_t cls(const std::string& name) const {
        for (std::uint32_t i = 0; i < g.classes.size(); ++i) {
            if (g.classes[i].name == name)
                return i;
        }
        ADD_FAILURE() << "no class " << name;
        return 0;
    }
    // The position of the member in its class is also the position of its value in every object of
    // that class, so the result indexes both tables.
    std::uint32_t memberAt(std::uint32_t c, const std::string& name) const {
        const auto& members = g.classes[c].members;
        for (std::uint32_t i = 0; i < members.size(); ++i) {
            if (members[i].name == name)
                return i;
        }
        ADD_FAILURE() << "no member " << name;
        return 0;
    }
    // Calls `f` with the values of every object of class `c`.
    void each(std::uint32_t c, const std::function<void(std::vector<nrbf::Value>&)>& f) {
        // Changes the objects in place. A test that alters the members of a class needs this to
        // keep the values in line with them, or the graph would contradict itself.
        for (nrbf::Object& o : g.objects) {
            if (o.kind == nrbf::ObjectKind::Class && o.classIndex == c)
                f(o.values);
        }
    }
    // Follows root, DataContainerList and Container to the index of the list object itself, not of
    // the array that holds its items.
    std::uint32_t mailList() {
        return g.member(g.member(g.root, "DataContainerList")->index(), "Container")->index();
    }
    GameDataDecodeResult decode() const {
        // The altered graph must still be writable. Otherwise the refusal would come from broken
        // bytes and not from the decoder's check of classes and members.
        nrbf::WriteResult w = nrbf::writeGraph(g);
        EXPECT_TRUE(w.ok()) << w.message;
        return decodeGameData(w.bytes);
    }
};

TEST(GameDataCodec, ADrugTypeWrittenAsAPlainInt32IsRead) {
    Parsed p(karvossa_test::mailsScenario());
    std::uint32_t mail = p.cls("CustomerOrderData");
    std::uint32_t drug = p.memberAt(mail, "drugType");
    // Normally drugType refers to a separate enum object that holds its number in value__. Here
    // the member is declared as a plain number instead, and the loop below pulls each number up
    // into the mail.
    p.g.classes[mail].members[drug].type = nrbf::TypeInfo::ofPrimitive(nrbf::PrimitiveType::Int32);
    p.each(mail, [&](std::vector<nrbf::Value>& v) {
        // If an enum object had no value__, the null put here would not fit an Int32 member and
        // the test would fail instead of reading a made-up drug.
        v[drug] = p.g.member(v[drug].index(), "value__").value_or(nrbf::Value::null());
    });
    GameDataDecodeResult r = p.decode();
    ASSERT_EQ(r.status, GameDataDecodeStatus::Ok) << r.message;
    EXPECT_EQ(karvossa_test::dumpGameData(*r.data),
              karvossa_test::dumpGameData(karvossa_test::mailsScenario()));
}

TEST(GameDataCodec, NullPartsOfTheGraphReadAsEmptyParts) {
    Parsed p(smallGraph());
    std::uint32_t contain = p.g.member(p.g.root, "DataContainerList")->index();
    // A null at two levels: the mail list inside its container, and the whole bag at the root.
    p.g.objects[contain].values[p.memberAt(p.cls("DrugItemDataContain"), "Container")] = nrbf::Value::null();
    p.g.objects[p.g.root].values[p.memberAt(p.cls("GameData"), "PlayerOwnedItemsContainer")] =
        nrbf::Value::null();
    GameDataDecodeResult r = p.decode();
    ASSERT_EQ(r.status, GameDataDecodeStatus::Ok) << r.message;
    // The counter next to the null list keeps its 2, so a null empties only the part it stands
    // for.
    EXPECT_EQ(karvossa_test::dumpGameData(*r.data), "TotalMailsCounter 2\nContainer 0\nPlayerOwnedItems 0\n");
}

TEST(GameDataCodec, OnlyTheSavedClassesAndLayoutsAreAccepted) {
    struct Case {
        const char* what;
        // Edits the parsed graph so that exactly one rule is broken.
        std::function<void(Parsed&)> spoil;
        // NotGameData is kept for a wrong root, by name or by library; anything wrong below the
        // root is Unreadable.
        GameDataDecodeStatus status;
        // A part of the expected message, so a case cannot pass by being refused for some other
        // reason. Several of them include the path to the faulty record.
        const char* message;
    };
    using S = GameDataDecodeStatus;
    const std::vector<Case> cases = {
        {"root of another class", [](Parsed& p) { p.g.classes[p.cls("GameData")].name = "GameDatum"; },
         S::NotGameData, "the root object is a GameDatum, not a GameData"},
        {"root from another library",
         [](Parsed& p) { p.g.classes[p.cls("GameData")].library = "Other, Version=0.0.0.0"; }, S::NotGameData,
         "not a GameData"},
        {"renamed record class",
         [](Parsed& p) { p.g.classes[p.cls("CustomerOrderData")].name = "CustomerOrderDat"; }, S::Unreadable,
         "GameData.DataContainerList.Container[0]: a CustomerOrderDat where a CustomerOrderData belongs"},
        {"record from another library",
         [](Parsed& p) { p.g.classes[p.cls("SupplierOrderData")].library = "Mods, Version=1.0.0.0"; },
         S::Unreadable, "PlayerOwnedItems[0]: SupplierOrderData from the unexpected library"},
        {"missing member",
         [](Parsed& p) {
             std::uint32_t c = p.cls("SupplierOrderData");
             std::uint32_t price = p.memberAt(c, "Price");
             // Removed from the class and from each object alike, so the graph stays well formed
             // and only the member count, 3 instead of 4, is wrong.
             p.g.classes[c].members.erase(p.g.classes[c].members.begin() + price);
             p.each(c, [&](std::vector<nrbf::Value>& v) { v.erase(v.begin() + price); });
         },
         S::Unreadable, "SupplierOrderData with 3 members instead of 4"},
        {"renamed member", [](Parsed& p) { p.g.classes[p.cls("CustomerOrderData")].members[1].name = "Idx"; },
         S::Unreadable, "CustomerOrderData without its member Index"},
        {"member of another type",
         [](Parsed& p) {
             std::uint32_t c = p.cls("CustomerOrderData");
             std::uint32_t m = p.memberAt(c, "IsComplete");
             // The type and the values change together. A 1 would make sense as a flag, but the
             // declared type decides, so the save is refused.
             p.g.classes[c].members[m].type = nrbf::TypeInfo::ofPrimitive(nrbf::PrimitiveType::Int32);
             p.each(c, [&](std::vector<nrbf::Value>& v) { v[m] = nrbf::Value::int32(1); });
         },
         S::Unreadable, "CustomerOrderData.IsComplete is not of the saved type"},
        {"list size past the items",
         [](Parsed& p) {
             std::uint32_t list = p.mailList();
             // Slot 1 of a list object is its size. 99 over an array of 2 would send a reader that
             // trusts it past the end.
             p.g.objects[list].values[1] = nrbf::Value::int32(99);
         },
         S::Unreadable, "a list size of 99 for 2 items"},
        {"negative list size",
         [](Parsed& p) { p.g.objects[p.mailList()].values[1] = nrbf::Value::int32(-1); }, S::Unreadable,
         "a list size of -1"},
        {"list of the other record",
         [](Parsed& p) {
             std::uint32_t contain = p.g.member(p.g.root, "DataContainerList")->index();
             std::uint32_t bag = p.g.member(p.g.root, "PlayerOwnedItemsContainer")->index();
             // The bag's list is a valid list, but of the other record, so the check has to cover
             // the element type as well as the fact that it is a list.
             p.g.objects[contain].values[1] = *p.g.member(bag, "PlayerOwnedItems");
         },
         S::Unreadable, "where a System.Collections.Generic.List`1[[CustomerOrderData, belongs"},
        {"root inside the mail list",
         [](Parsed& p) {
             std::uint32_t items = p.g.member(p.mailList(), "_items")->index();
             // The root inside its own mail list makes the graph circular. The class check refuses
             // the entry before anything could follow the circle.
             p.g.objects[items].values[0] = nrbf::Value::object(p.g.root);
         },
         S::Unreadable, "Container[0]: a GameData where a CustomerOrderData belongs"},
        {"enum with a second member",
         [](Parsed& p) {
             std::uint32_t c = p.cls("DrugItems");
             p.g.classes[c].members.push_back(
                 {"extra", nrbf::TypeInfo::ofPrimitive(nrbf::PrimitiveType::Int32)});
             p.each(c, [](std::vector<nrbf::Value>& v) { v.push_back(nrbf::Value::int32(0)); });
         },
         S::Unreadable, "DrugItems with 2 members instead of 1"},
        {"missing drug type",
         [](Parsed& p) {
             std::uint32_t c = p.cls("CustomerOrderData");
             std::uint32_t m = p.memberAt(c, "drugType");
             // Unlike a null list, which reads as empty, a drug type has no empty form, so the
             // null is refused.
             p.each(c, [&](std::vector<nrbf::Value>& v) { v[m] = nrbf::Value::null(); });
         },
         S::Unreadable, "a DrugItems value is missing"},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh graph, so the damage of one does not carry over into the
        // next.
        Parsed p(smallGraph());
        c.spoil(p);
        GameDataDecodeResult r = p.decode();
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.message;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.what << ": " << r.message;
        // A refusal never hands out a partly filled result, however deep in the graph the fault
        // lies.
        EXPECT_EQ(r.data, nullptr) << c.what;
    }
}

// Graphs that take every path of the writer: nulls alone, in runs and in long runs, a record held
// twice in a row and far apart, missing parts and empty lists.
std::vector<GameData> writerCases() {
    std::vector<GameData> cases = {GameData{}, smallGraph(), karvossa_test::mailsScenario(),
                                   karvossa_test::benchScenario()};
    GameData runs = smallGraph();
    auto& mails = runs.DataContainerList->Container;
    // smallGraph() already ends with a null, so this makes a run of four.
    mails.insert(mails.end(), 3, nullptr);
    // The first mail again, twice in a row: both have to be written as references to the record
    // already in the file.
    mails.push_back(mails.front());
    mails.push_back(mails.front());
    // The format has a short form for null runs whose count is one byte, up to 255; 300 needs the
    // long form.
    mails.insert(mails.end(), 300, nullptr);
    // A new record straight after the long run, then a reference back to the first mail across all
    // of it. The list ends with 309 entries.
    mails.push_back(std::make_shared<CustomerOrderData>());
    mails.push_back(mails.front());
    cases.push_back(runs);
    GameData noMails = smallGraph();
    noMails.DataContainerList = nullptr;
    cases.push_back(noMails);
    GameData noBag = karvossa_test::mailsScenario();
    noBag.PlayerOwnedItemsContainer = nullptr;
    cases.push_back(noBag);
    // Both parts missing, so the file holds little more than the root.
    GameData neither;
    neither.DataContainerList = nullptr;
    neither.PlayerOwnedItemsContainer = nullptr;
    cases.push_back(neither);
    return cases;
}

TEST(GameDataCodec, TheDirectWriterWritesTheGenericWritersBytes) {
    for (const GameData& g : writerCases()) {
        // The dump names the graph that failed, cut to 200 characters because the one with 300
        // nulls would fill the log.
        SCOPED_TRACE(karvossa_test::dumpGameData(g).substr(0, 200));
        // Compares the bytes themselves, which also catches a different order of records or
        // another form for a null run that would still decode to the same data.
        EXPECT_EQ(encodeGameData(g), encodeGameDataThroughGraph(g));
    }
}

// The direct reader takes only what the generic one would, and reads it alike; whatever it does
// not take gets the generic reader's verdict and message.
void expectSameReading(std::span<const std::uint8_t> bytes, const std::string& what) {
    const GameDataDecodeResult direct = decodeGameData(bytes);
    const GameDataDecodeResult generic = decodeGameDataThroughGraph(bytes);
    ASSERT_EQ(direct.status, generic.status) << what;
    // The messages have to match too, so the log reads the same whichever reader found the damage.
    ASSERT_EQ(direct.message, generic.message) << what;
    // Refused input has no data to compare; for that the status and the message are the whole
    // result.
    if (generic.data) {
        ASSERT_EQ(karvossa_test::dumpGameData(*direct.data), karvossa_test::dumpGameData(*generic.data)) << what;
    }
}

TEST(GameDataCodec, TheDirectReaderReadsEveryDamagedSaveAsTheGenericReaderDoes) {
    for (const GameData& g : {smallGraph(), karvossa_test::mailsScenario()}) {
        std::vector<std::uint8_t> bytes = encodeGameData(g);
        expectSameReading(bytes, "whole");
        // Covers every length from 0 up to one byte short; the full length was checked just above.
        for (std::size_t length = 0; length < bytes.size(); ++length)
            expectSameReading(std::span(bytes).first(length), "cut at " + std::to_string(length));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            for (int bit = 0; bit < 8; ++bit) {
                bytes[i] ^= static_cast<std::uint8_t>(1u << bit);
                expectSameReading(bytes, "bit " + std::to_string(bit) + " of byte " + std::to_string(i));
                // Flipping the same bit again restores the byte, so each input is exactly one bit
                // away from a good save. It runs even after a mismatch, since a failed ASSERT in
                // the helper returns only from the helper.
                bytes[i] ^= static_cast<std::uint8_t>(1u << bit);
            }
        }
    }
}

// Even a file that lacks just its last byte is refused, so a partly written save cannot pass for a
// shorter complete one.
TEST(GameDataCodec, EveryTruncationOfASaveFileIsUnreadable) {
    std::vector<std::uint8_t> bytes = encodeGameData(smallGraph());
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        GameDataDecodeResult r = decodeGameData(std::span(bytes).first(length));
        ASSERT_EQ(r.status, GameDataDecodeStatus::Unreadable) << length;
        ASSERT_EQ(r.data, nullptr) << length;
        ASSERT_FALSE(r.message.empty()) << length;
    }
}

TEST(GameDataCodec, EveryBitFlipOfASaveFileReadsOrIsRefusedWhole) {
    std::vector<std::uint8_t> bytes = encodeGameData(smallGraph());
    // Counts the flips that still decode, for the two bounds at the end.
    std::size_t read = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            bytes[i] ^= static_cast<std::uint8_t>(1u << bit);
            GameDataDecodeResult r = decodeGameData(bytes);
            if (r.status == GameDataDecodeStatus::Ok) {
                ++read;
                ASSERT_NE(r.data, nullptr);
                // Ok promises that both parts exist, even when the flipped file stored a null
                // there, so callers can follow the pointers unchecked.
                ASSERT_NE(r.data->DataContainerList, nullptr);
                ASSERT_NE(r.data->PlayerOwnedItemsContainer, nullptr);
            } else {
                ASSERT_EQ(r.data, nullptr);
                ASSERT_FALSE(r.message.empty());
            }
            bytes[i] ^= static_cast<std::uint8_t>(1u << bit);
        }
    }
    // Flips in the values themselves (counts, quantities, prices) still read; names and structure do not.
    EXPECT_GT(read, 0u);
    // Together the bounds rule out a decoder that refuses everything and one that accepts nearly
    // anything. For a file of 1000 bytes there are 8000 flips, and fewer than 4000 may read.
    EXPECT_LT(read, bytes.size() * 8 / 2);
}

} // namespace
