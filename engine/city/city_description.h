// The hand-edited description a city is generated from (content/cities/NAME.city.json): a
// street grid with its avenues and diagonal avenues, districts with their building styles,
// blocks given over to a plaza, parks, a car park or a warehouse, the garage, the player's
// flat, fenced back yards, the waterfront and the named landmarks. The generator
// (city_generator.h) turns it into a city; the same description always gives the same city.
//
// Reading checks everything a generator relies on and refuses the description with one line
// naming the field ("districts[2].to: expects ..."): sizes that are not positive, districts
// that overlap or leave a block uncovered, blocks, features or landmarks outside the city,
// diagonals that do not run at 45° through street crossings, two uses of one block.
#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A block of the grid by column (west to east) and row (south to north), from 0.
struct BlockCoord {
    int column = 0;
    int row = 0;
    friend bool operator==(const BlockCoord&, const BlockCoord&) = default;
};

// The four sides of a block, or of the city.
enum class Side { North, East, South, West };

struct StreetKind {
    int lanes = 1;          // per direction
    float laneWidth = 3.5f; // metres
    float parking = 0.0f;   // width of the parking strip on each kerb (0: none)
    float pavement = 4.0f;  // width of the pavement on each side
    float speedLimit = 40;  // km/h
    // Half the width from kerb to kerb.
    float halfWidth() const { return static_cast<float>(lanes) * laneWidth + parking; }
};

struct DiagonalAvenue {
    // Street crossings by grid line index: crossing (i, j) is where the i-th line along z
    // (west to east) meets the j-th line along x (south to north).
    BlockCoord from, to;
};
// The blocks a diagonal avenue cuts in two, from its start.
std::vector<BlockCoord> diagonalBlocks(const DiagonalAvenue& d);

// How the buildings of a district look.
struct DistrictStyle {
    Vec2 height{8.0f, 16.0f};   // metres, min..max
    Vec2 depth{12.0f, 18.0f};   // from the building line into the block
    Vec2 frontage{9.0f, 18.0f}; // width of one building along the street
    float towers = 0.0f;        // share of buildings that rise to towerHeight
    Vec2 towerHeight{40.0f, 70.0f};
    float setbacks = 0.0f;   // share with a narrower top part
    float shops = 0.0f;      // share with a shop front (awning, lit ground floor)
    float alleys = 0.1f;     // chance of an alley between two buildings
    float streetTrees = 0.0f; // chance of a tree between two street lamps
    float roofProps = 0.3f;  // share with roof boxes and water tanks
    std::vector<Color> colors;
};

struct District {
    std::string name;
    BlockCoord from, to; // inclusive corners
    DistrictStyle style;
};

enum class BlockUse { Buildings, Plaza, Park, CarPark, Warehouse };

struct BlockEntry {
    BlockCoord at;
    BlockUse use = BlockUse::Buildings;
    std::string name;
    float buildingRow = 0.0f; // plaza: depth of the row of buildings along its north side
};

// A feature set into one side of a block of buildings.
struct EdgeFeature {
    BlockCoord block;
    Side side = Side::North;
};

struct YardEntry {
    std::string name; // the landmark of the yard; its gate is NAME.gate
    BlockCoord block;
    Side alley = Side::North; // the side the alley to the gate opens on
};

struct WaterfrontEntry {
    bool present = false;
    Side side = Side::North;
    float promenade = 14.0f; // width of the quay walk beyond the outer pavement
    float water = 160.0f;    // width of the river
    float level = -1.6f;     // height of the water surface
};

// A named place given in the description: a point with a facing, or a door that snaps to the
// nearest building front (the landmark then stands on the pavement in front of it, facing
// the street).
struct LandmarkEntry {
    std::string name;
    Vec2 at{0.0f}; // x, z
    float facing = 0.0f; // degrees, a yaw
    bool door = false;
    std::string purpose;
};

struct CityDescription {
    std::string source; // the file or name it was read from, for messages
    std::uint64_t seed = 1;
    Vec2 origin{0.0f};          // x, z of the south-west street crossing
    std::vector<float> columns; // block widths, west to east
    std::vector<float> rows;    // block depths, south to north
    StreetKind avenue, street;
    std::vector<int> avenueLinesX; // indices of the lines along z (constant x) that are avenues
    std::vector<int> avenueLinesZ; // indices of the lines along x (constant z) that are avenues
    std::vector<DiagonalAvenue> diagonals;
    std::vector<District> districts;
    std::vector<BlockEntry> blocks;
    std::optional<EdgeFeature> garage;
    std::optional<EdgeFeature> flat;
    std::vector<YardEntry> yards;
    WaterfrontEntry waterfront;
    float outskirts = 40.0f; // grass between the outer pavement and the city wall
    std::vector<LandmarkEntry> landmarks;

    int columnCount() const { return static_cast<int>(columns.size()); }
    int rowCount() const { return static_cast<int>(rows.size()); }
    // The street lines: x of line i (0..columnCount) and z of line j (0..rowCount).
    float lineX(int i) const;
    float lineZ(int j) const;
    // The district a block belongs to (every block has one once the description is read).
    const District* districtOf(BlockCoord b) const;
};

struct CityDescriptionResult {
    std::optional<CityDescription> description;
    std::string error; // set when refused
};

// Reads a description from JSON text (comments allowed); source names it in messages.
CityDescriptionResult parseCityDescription(std::string_view text, const std::string& source);
// Reads content/cities/NAME.city.json under the content directory.
CityDescriptionResult loadCityDescription(const std::string& contentDir, const std::string& name);

} // namespace engine
