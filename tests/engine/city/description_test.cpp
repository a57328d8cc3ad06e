// Reading a city description: a small valid one, and the refusals that name the field.
#include "engine/city/city_description.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// Two by two blocks of 80 m, one district, a plaza and a landmark.
std::string smallCity(const std::string& extra = "", const std::string& districts = "") {
    // The grid lines lie at -80, 0 and 80 on both axes, and blocks are given as [column, row] from
    // 0. The extra text goes in after the landmarks array, so it has to begin with a comma; the
    // districts text replaces the contents of the districts array.
    return R"({
        "seed": 7,
        "grid": {"west": -80, "south": -80, "columns": [80, 80], "rows": [80, 80]},
        "streets": {"avenues": {"x": [1]}},
        "districts": [)" +
           (districts.empty() ? std::string(R"({"name": "All", "from": [0, 0], "to": [1, 1]})") : districts) +
           R"(],
        "blocks": [{"at": [1, 1], "use": "plaza", "buildingRow": 8}],
        "landmarks": [{"name": "start", "at": [10, 10]}])" +
           extra + "}";
}

// The text with its first `from` turned into `to`.
std::string with(std::string text, const std::string& from, const std::string& to) {
    // If the text to replace is not found, the input comes back unchanged. A refusal case whose
    // pattern no longer matches smallCity() then reads as a valid city and fails, rather than
    // passing unnoticed.
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(CityDescription, ASmallCityIsReadWithItsGridStreetsAndDistricts) {
    const CityDescriptionResult r = parseCityDescription(smallCity(), "small");
    ASSERT_TRUE(r.description) << r.error;
    const CityDescription& d = *r.description;
    EXPECT_EQ(d.seed, 7u);
    EXPECT_EQ(d.columnCount(), 2);
    EXPECT_FLOAT_EQ(d.lineX(2), 80.0f);
    EXPECT_FLOAT_EQ(d.lineZ(1), 0.0f);
    EXPECT_EQ(d.avenueLinesX, std::vector<int>{1});
    // The text names an avenue line but gives no lane count, so this is the default. The
    // landmark's door flag below is a default too.
    EXPECT_EQ(d.avenue.lanes, 2);
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks[0].use, BlockUse::Plaza);
    ASSERT_NE(d.districtOf({1, 0}), nullptr);
    EXPECT_EQ(d.districtOf({1, 0})->name, "All");
    ASSERT_EQ(d.landmarks.size(), 1u);
    EXPECT_FALSE(d.landmarks[0].door);
}

TEST(CityDescription, TheGamesCityIsRead) {
    const CityDescriptionResult r = loadCityDescription(std::string(KARVOSSA_SOURCE_DIR) + "/content", "Karvossa");
    ASSERT_TRUE(r.description) << r.error;
    EXPECT_GE(r.description->columnCount(), 6);
    EXPECT_GE(r.description->rowCount(), 6);
    // A name that leads out of the folder must give no description.
    EXPECT_FALSE(loadCityDescription(std::string(KARVOSSA_SOURCE_DIR) + "/content", "../Karvossa").description);
}

TEST(CityDescription, ABadDescriptionIsRefusedNamingTheField) {
    // One refusal: a label for the trace, the text to parse, and a part of the error that must
    // appear. The part may stop short of the full message, so wording after it can change freely.
    struct Case {
        const char* what;
        std::string text;
        const char* field; // what the error must name
    };
    // Most cases change one thing in smallCity(). District corners are inclusive: West from [0, 0]
    // to [0, 1] is the whole of column 0, so block [1, 0] is the first left out. Middle, from [0,
    // 1] to [1, 1], is the whole of row 1 and meets West at [0, 1]. That pair also leaves [1, 0]
    // uncovered, so the case fixes an order too: an overlap is reported before a gap. Likewise the
    // first case has no districts, yet the grid must be named.
    const Case cases[] = {
        {"a negative block size", R"({"grid": {"columns": [80, -80], "rows": [80]}, "districts": []})",
         "grid.columns[1]: expects a positive size"},
        {"a negative lane width",
         with(smallCity(), R"({"avenues": {"x": [1]}})", R"({"street": {"laneWidth": -3}})"),
         "streets.street.laneWidth: expects a positive size, got -3"},
        {"a negative river width", smallCity(R"(, "waterfront": {"water": -5})"), "waterfront.water: expects a positive size"},
        {"overlapping districts",
         smallCity("", R"({"name": "West", "from": [0, 0], "to": [0, 1]}, {"name": "Middle", "from": [0, 1], "to": [1, 1]})"),
         "districts[1] (Middle): overlaps districts[0] (West) at block [0, 1]"},
        {"a block in no district", smallCity("", R"({"name": "West", "from": [0, 0], "to": [0, 1]})"),
         "leave block [1, 0] in no district"},
        {"a landmark outside the city", with(smallCity(R"(, "features": {})"), "[10, 10]", "[500, 0]"),
         "landmarks[0].at (start): [500,0] lies outside the city"},
        {"a district outside the grid", smallCity("", R"({"name": "All", "from": [0, 0], "to": [2, 1]})"),
         "districts[0].to: names block [2, 1], outside the city's 2 x 2 blocks"},
        {"two uses of a block", with(smallCity(), R"("buildingRow": 8})", R"("buildingRow": 8}, {"at": [1, 1], "use": "park"})"),
         "blocks[1].at: block [1, 1] is already given"},
        {"an unknown use", with(smallCity(), R"("use": "plaza")", R"("use": "zoo")"), "blocks[0].use: expects"},
        {"a misspelt field", smallCity(R"(, "outskrts": 5)"), "outskrts: is not a known field"},
        {"a diagonal off 45 degrees", with(smallCity(R"(, "features": {})"), R"({"avenues": {"x": [1]}})",
                                                                                  R"({"diagonals": [{"from": [0, 0], "to": [2, 1]}]})"),
         "streets.diagonals[0]: must run diagonally"},
        {"a feature on the plaza", smallCity(R"(, "features": {"garage": {"block": [1, 1], "side": "north"}})"),
         "features.garage.block: is given over to plaza"},
        {"a side that is none", smallCity(R"(, "features": {"flat": {"block": [0, 0], "side": "up"}})"),
         "features.flat.side: expects \"north\""},
        {"a landmark named twice", with(smallCity(), R"([{"name": "start", "at": [10, 10]}])",
                                                       R"([{"name": "a", "at": [1, 1]}, {"name": "a", "at": [2, 2]}])"),
         "landmarks[1].name: \"a\" is empty or named twice"},
        {"not JSON", "{\"grid\": [", "small: not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name passed here is what the error has to begin with.
        const CityDescriptionResult r = parseCityDescription(c.text, "small");
        EXPECT_FALSE(r.description);
        // Compared as a substring, since the file name stands before the field.
        EXPECT_NE(r.error.find(c.field), std::string::npos) << r.error;
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means the error begins with the name.
        EXPECT_EQ(r.error.rfind("small", 0), 0u) << "the error names the file first: " << r.error;
    }
}

} // namespace
} // namespace engine
