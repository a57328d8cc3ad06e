// Reading and checking a city description. Every refusal names the field by its path in the
// file ("blocks[3].at") and says what was expected.
#include "engine/city/city_description.h"

#include "engine/core/files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace engine {

using json = nlohmann::json;

float CityDescription::lineX(int i) const {
    float x = origin.x;
    for (int k = 0; k < i && k < columnCount(); ++k)
        x += columns[static_cast<std::size_t>(k)];
    return x;
}

// The same running sum along the rows. The start comes from origin.y because the Vec2 origin keeps
// z in its y field.
float CityDescription::lineZ(int j) const {
    float z = origin.y;
    for (int k = 0; k < j && k < rowCount(); ++k)
        z += rows[static_cast<std::size_t>(k)];
    return z;
}

// Both corners count as inside. The pointer refers into the districts list, so it holds only as
// long as that list is not changed. While districts are still being read the result can be null,
// which is how readDistricts finds uncovered blocks.
const District* CityDescription::districtOf(BlockCoord b) const {
    for (const District& d : districts)
        if (b.column >= d.from.column && b.column <= d.to.column && b.row >= d.from.row && b.row <= d.to.row)
            return &d;
    return nullptr;
}

namespace {

// Thrown inside this file only, with the path of the field and what is wrong with it.
struct Refusal {
    // Already starts with the field path; parseCityDescription puts the source name in front of
    // it.
    std::string message;
};

// Being noreturn lets side() end in a call to it without a return value, and lets callers go on
// below a check as if the value were good.
[[noreturn]] void refuse(const std::string& path, const std::string& what) {
    throw Refusal{path + ": " + what};
}

// Quotes the offending value as compact JSON. Text over 40 characters is cut to 37 plus "...",
// which keeps a refusal to one short line even when a whole list was given.
std::string shown(const json& j) {
    std::string s = j.dump();
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

// Callers run this before looking up keys, since it also proves that the value is an object.
// Refusing unknown keys turns a misspelt optional field into an error instead of a silently used
// default: "ues" in the fourth block entry gives "blocks[3].ues: is not a known field".
void onlyKeys(const json& obj, const std::string& path, std::initializer_list<const char*> keys) {
    if (!obj.is_object())
        refuse(path, "expects an object, got " + shown(obj));
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }))
            refuse(path.empty() ? it.key() : path + "." + it.key(), "is not a known field");
}

// The root object has an empty path, so its fields are named without a leading dot.
std::string at(const std::string& path, const char* key) {
    return path.empty() ? key : path + "." + key;
}

// Takes whole and fractional JSON numbers alike. The finite check comes after narrowing to float,
// because a value such as 1e39 fits a double but not a float. Later range checks can therefore
// rely on never meeting a NaN or an infinity.
float number(const json& j, const std::string& path) {
    if (!j.is_number())
        refuse(path, "expects a number, got " + shown(j));
    const float v = j.get<float>();
    if (!std::isfinite(v))
        refuse(path, "expects a finite number");
    return v;
}

// Only a missing key gives the fallback. A key that is there with null or a text goes through
// number() and is refused.
float numberOr(const json& obj, const std::string& path, const char* key, float fallback) {
    return obj.contains(key) ? number(obj[key], at(path, key)) : fallback;
}

// The fallback passes the same test as a given value, so the message quotes the fallback when the
// key is missing.
float positive(const json& obj, const std::string& path, const char* key, float fallback) {
    const float v = numberOr(obj, path, key, fallback);
    if (!(v > 0.0f))
        refuse(at(path, key), "expects a positive size, got " + shown(obj.contains(key) ? obj[key] : json(v)));
    return v;
}

// The fallback must itself be zero or more: the message looks up obj[key], which has to exist in a
// const object.
float nonNegative(const json& obj, const std::string& path, const char* key, float fallback) {
    const float v = numberOr(obj, path, key, fallback);
    if (v < 0.0f)
        refuse(at(path, key), "expects zero or more, got " + shown(obj[key]));
    return v;
}

// Both ends are allowed, 0 for none and 1 for all. As in nonNegative, the fallback has to lie
// within the limits already.
float share(const json& obj, const std::string& path, const char* key, float fallback) {
    const float v = numberOr(obj, path, key, fallback);
    if (v < 0.0f || v > 1.0f)
        refuse(at(path, key), "expects a share from 0 to 1, got " + shown(obj[key]));
    return v;
}

// Goes by how the number is written in the JSON: 2 passes, while 2.0 is stored as a floating-point
// value and refused.
int integer(const json& j, const std::string& path) {
    if (!j.is_number_integer())
        refuse(path, "expects a whole number, got " + shown(j));
    return j.get<int>();
}

std::string text(const json& j, const std::string& path) {
    if (!j.is_string())
        refuse(path, "expects a text, got " + shown(j));
    return j.get<std::string>();
}

// The second number is z in the description but ends up in the y field of the Vec2, as everywhere
// in the city's plan coordinates.
Vec2 pair(const json& j, const std::string& path) {
    if (!j.is_array() || j.size() != 2)
        refuse(path, "expects two numbers [x, z], got " + shown(j));
    return {number(j[0], path + "[0]"), number(j[1], path + "[1]")};
}

// A min..max range of positive values.
Vec2 range(const json& obj, const std::string& path, const char* key, Vec2 fallback) {
    if (!obj.contains(key))
        return fallback;
    const Vec2 r = pair(obj[key], at(path, key));
    // Equal ends are fine, so [8, 8] fixes a size, while [0, 5] and [9, 8] are refused. Testing
    // the minimum is enough to make both ends positive.
    if (!(r.x > 0.0f) || r.y < r.x)
        refuse(at(path, key), "expects a range [min, max] of positive sizes, got " + shown(obj[key]));
    return r;
}

Color color(const json& j, const std::string& path) {
    const std::string s = text(j, path);
    // The length is tested first, so s[0] and the digits after it exist. The cast to unsigned char
    // is needed because isxdigit is undefined for negative char values.
    const bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                     std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!hex)
        refuse(path, "expects a colour \"#RRGGBB\", got " + shown(j));
    // Turns the two hex digits at position i into 0..1: "80" is 128, which gives about 0.502. stoi
    // cannot fail here, since every character after the # has been checked.
    auto byte = [&](int i) { return static_cast<float>(std::stoi(s.substr(static_cast<std::size_t>(i), 2), nullptr, 16)) / 255.0f; };
    // The long form with nine characters carries alpha in its last two digits; the short form is
    // opaque.
    return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
}

// Matches the lower-case words exactly, so "North" is refused.
Side side(const json& j, const std::string& path) {
    const std::string s = text(j, path);
    if (s == "north")
        return Side::North;
    if (s == "east")
        return Side::East;
    if (s == "south")
        return Side::South;
    if (s == "west")
        return Side::West;
    refuse(path, "expects \"north\", \"east\", \"south\" or \"west\", got " + shown(j));
}

} // namespace

// Crossing (i, j) is the south-west corner of block (i, j), so a step west or south enters the
// block with an index one lower, hence the -1 terms. From (2, 3) to (0, 5) the blocks are (1, 3)
// and (0, 4). The count comes from the columns alone, so both ends must be equally many lines
// apart along each axis, which readStreets checks before calling it.
std::vector<BlockCoord> diagonalBlocks(const DiagonalAvenue& d) {
    std::vector<BlockCoord> out;
    const int dc = d.to.column > d.from.column ? 1 : -1, dr = d.to.row > d.from.row ? 1 : -1;
    for (int k = 0; k < std::abs(d.to.column - d.from.column); ++k)
        out.push_back({d.from.column + k * dc + (dc < 0 ? -1 : 0), d.from.row + k * dr + (dr < 0 ? -1 : 0)});
    return out;
}

namespace {

// Fills the description in place, section by section. A refusal leaves it half filled, so the
// caller must drop it then. The sections depend on each other, and the order in read() is part of
// how the checks work.
class DescriptionReader {
public:
    explicit DescriptionReader(CityDescription& d) : d_(d) {}

    // The grid comes first because street lines, crossings and blocks are checked against its
    // size. Streets precede blocks, which may not lie on a diagonal unless they hold buildings;
    // blocks precede features, which need to know what each block is used for; landmarks need the
    // grid and the street widths for the city's bounds.
    void read(const json& root) {
        onlyKeys(root, "",
                 {"version", "seed", "grid", "streets", "districts", "blocks", "features", "waterfront",
                  "outskirts", "landmarks"});
        // A missing version is accepted as 1.
        if (root.contains("version") && integer(root["version"], "version") != 1)
            refuse("version", "expects 1, got " + shown(root["version"]));
        if (root.contains("seed")) {
            const int seed = integer(root["seed"], "seed");
            if (seed < 0)
                refuse("seed", "expects zero or more, got " + shown(root["seed"]));
            d_.seed = static_cast<std::uint64_t>(seed);
        }
        if (!root.contains("grid"))
            refuse("grid", "is missing");
        readGrid(root["grid"]);
        if (root.contains("streets"))
            readStreets(root["streets"]);
        if (!root.contains("districts"))
            refuse("districts", "is missing");
        readDistricts(root["districts"]);
        if (root.contains("blocks"))
            readBlocks(root["blocks"]);
        if (root.contains("features"))
            readFeatures(root["features"]);
        if (root.contains("waterfront"))
            readWaterfront(root["waterfront"]);
        // Passes the current value as its own fallback, so a missing key keeps the default from
        // CityDescription.
        d_.outskirts = nonNegative(root, "", "outskirts", d_.outskirts);
        if (root.contains("landmarks"))
            readLandmarks(root["landmarks"]);
    }

private:
    CityDescription& d_;
    // Blocks already listed under "blocks". Pairs are used because std::set needs an ordering and
    // BlockCoord only defines equality.
    std::set<std::pair<int, int>> usedBlocks_;

    // An empty list is refused, so a city that has been read has at least one column and one row,
    // and the first and last street lines differ.
    std::vector<float> sizes(const json& j, const std::string& path) {
        if (!j.is_array() || j.empty())
            refuse(path, "expects a list of block sizes, got " + shown(j));
        std::vector<float> out;
        for (std::size_t i = 0; i < j.size(); ++i) {
            const std::string p = path + "[" + std::to_string(i) + "]";
            const float v = number(j[i], p);
            if (!(v > 0.0f))
                refuse(p, "expects a positive size, got " + shown(j[i]));
            out.push_back(v);
        }
        return out;
    }

    void readGrid(const json& g) {
        onlyKeys(g, "grid", {"west", "south", "columns", "rows"});
        // "west" and "south" give the position of crossing (0, 0); all lineX and lineZ values
        // count from it.
        d_.origin = {numberOr(g, "grid", "west", 0.0f), numberOr(g, "grid", "south", 0.0f)};
        if (!g.contains("columns"))
            refuse("grid.columns", "is missing");
        if (!g.contains("rows"))
            refuse("grid.rows", "is missing");
        d_.columns = sizes(g["columns"], "grid.columns");
        d_.rows = sizes(g["rows"], "grid.rows");
        if (d_.columns.size() > 32 || d_.rows.size() > 32)
            refuse("grid", "has more than 32 blocks across");
    }

    // Takes the defaults by value and overwrites the fields that are given, so an entry with only
    // "speed" keeps the lanes and widths of its kind.
    StreetKind streetKind(const json& k, const std::string& path, StreetKind s) {
        onlyKeys(k, path, {"lanes", "laneWidth", "parking", "pavement", "speed"});
        if (k.contains("lanes")) {
            s.lanes = integer(k["lanes"], at(path, "lanes"));
            if (s.lanes < 1 || s.lanes > 2)
                refuse(at(path, "lanes"), "expects 1 or 2 lanes per direction, got " + shown(k["lanes"]));
        }
        s.laneWidth = positive(k, path, "laneWidth", s.laneWidth);
        s.parking = nonNegative(k, path, "parking", s.parking);
        s.pavement = positive(k, path, "pavement", s.pavement);
        s.speedLimit = positive(k, path, "speed", s.speedLimit);
        return s;
    }

    std::vector<int> lines(const json& j, const std::string& path, int count) {
        if (!j.is_array())
            refuse(path, "expects a list of street line numbers, got " + shown(j));
        std::vector<int> out;
        for (std::size_t i = 0; i < j.size(); ++i) {
            const std::string p = path + "[" + std::to_string(i) + "]";
            const int v = integer(j[i], p);
            if (v < 0 || v > count)
                refuse(p, "names street line " + std::to_string(v) + ", outside 0.." + std::to_string(count));
            out.push_back(v);
        }
        return out;
    }

    // Crossings use line indices, so columnCount() and rowCount() are valid here, unlike in
    // block(), where they already lie outside.
    BlockCoord crossing(const json& j, const std::string& path) {
        if (!j.is_array() || j.size() != 2)
            refuse(path, "expects a street crossing [line along z, line along x], got " + shown(j));
        const BlockCoord c{integer(j[0], path + "[0]"), integer(j[1], path + "[1]")};
        if (c.column < 0 || c.column > d_.columnCount() || c.row < 0 || c.row > d_.rowCount())
            refuse(path, "names a street crossing outside the grid");
        return c;
    }

    void readStreets(const json& s) {
        onlyKeys(s, "streets", {"avenue", "street", "avenues", "diagonals"});
        // These are the starting values for an avenue, overriding those of StreetKind. Kerb to
        // centre comes to 2 x 3.3 + 0 = 6.6 m, against 1 x 3.5 + 2.2 = 5.7 m for the ordinary
        // street below.
        StreetKind avenue;
        avenue.lanes = 2;
        avenue.laneWidth = 3.3f;
        avenue.pavement = 5.0f;
        avenue.speedLimit = 50.0f;
        StreetKind street;
        street.parking = 2.2f;
        d_.avenue = s.contains("avenue") ? streetKind(s["avenue"], "streets.avenue", avenue) : avenue;
        d_.street = s.contains("street") ? streetKind(s["street"], "streets.street", street) : street;
        if (s.contains("avenues")) {
            const json& a = s["avenues"];
            onlyKeys(a, "streets.avenues", {"x", "z"});
            if (a.contains("x"))
                d_.avenueLinesX = lines(a["x"], "streets.avenues.x", d_.columnCount());
            if (a.contains("z"))
                d_.avenueLinesZ = lines(a["z"], "streets.avenues.z", d_.rowCount());
        }
        if (s.contains("diagonals")) {
            const json& list = s["diagonals"];
            if (!list.is_array())
                refuse("streets.diagonals", "expects a list, got " + shown(list));
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string p = "streets.diagonals[" + std::to_string(i) + "]";
                onlyKeys(list[i], p, {"from", "to"});
                if (!list[i].contains("from") || !list[i].contains("to"))
                    refuse(p, "needs \"from\" and \"to\"");
                DiagonalAvenue diag{crossing(list[i]["from"], p + ".from"), crossing(list[i]["to"], p + ".to")};
                // From [1, 1] to [4, 4] passes with three lines each way; [1, 1] to [4, 3] does
                // not. Refusing dc == 0 also rules out a diagonal of no length. This has to come
                // before diagonalBlocks, whose blocks are sure to lie inside the grid only when
                // both spans match.
                const int dc = diag.to.column - diag.from.column, dr = diag.to.row - diag.from.row;
                if (dc == 0 || std::abs(dc) != std::abs(dr))
                    refuse(p, "must run diagonally through street crossings (as many lines across as along)");
                // Equal line counts give 45 degrees only if each block on the way is as wide as it
                // is deep. The 0.01 m tolerance absorbs float rounding and tiny differences in the
                // given sizes.
                for (const BlockCoord& b : diagonalBlocks(diag))
                    if (std::abs(d_.columns[static_cast<std::size_t>(b.column)] -
                                 d_.rows[static_cast<std::size_t>(b.row)]) > 0.01f)
                        refuse(p, "crosses block [" + std::to_string(b.column) + ", " + std::to_string(b.row) +
                                      "], which is not square, so the avenue would not run at 45 degrees");
                d_.diagonals.push_back(diag);
            }
        }
    }

    // Every block index from the description passes through here, so later code can use it on
    // columns and rows without checking again.
    BlockCoord block(const json& j, const std::string& path) {
        if (!j.is_array() || j.size() != 2)
            refuse(path, "expects a block [column, row], got " + shown(j));
        const BlockCoord b{integer(j[0], path + "[0]"), integer(j[1], path + "[1]")};
        if (b.column < 0 || b.column >= d_.columnCount() || b.row < 0 || b.row >= d_.rowCount())
            refuse(path, "names block [" + std::to_string(b.column) + ", " + std::to_string(b.row) +
                             "], outside the city's " + std::to_string(d_.columnCount()) + " x " +
                             std::to_string(d_.rowCount()) + " blocks");
        return b;
    }

    void readDistricts(const json& list) {
        if (!list.is_array() || list.empty())
            refuse("districts", "expects a list of districts, got " + shown(list));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string p = "districts[" + std::to_string(i) + "]";
            const json& j = list[i];
            onlyKeys(j, p,
                     {"name", "from", "to", "height", "depth", "frontage", "towers", "towerHeight", "setbacks",
                      "shops", "alleys", "streetTrees", "roofProps", "colors"});
            District d;
            // Without a name, a district is called by its position in the list, such as "district
            // 0", which keeps the overlap message readable.
            d.name = j.contains("name") ? text(j["name"], at(p, "name")) : "district " + std::to_string(i);
            if (!j.contains("from") || !j.contains("to"))
                refuse(p, "needs \"from\" and \"to\" blocks");
            d.from = block(j["from"], at(p, "from"));
            d.to = block(j["to"], at(p, "to"));
            // Corners must be given south-west first. districtOf and the overlap test below both
            // assume from <= to, and would treat a reversed district as containing nothing. Equal
            // corners make a district of one block.
            if (d.to.column < d.from.column || d.to.row < d.from.row)
                refuse(at(p, "to"), "lies west or south of \"from\"");
            // A new District carries the DistrictStyle defaults, and each line below passes the
            // current value as fallback, so only the given fields change.
            DistrictStyle& s = d.style;
            s.height = range(j, p, "height", s.height);
            s.depth = range(j, p, "depth", s.depth);
            s.frontage = range(j, p, "frontage", s.frontage);
            s.towers = share(j, p, "towers", s.towers);
            s.towerHeight = range(j, p, "towerHeight", s.towerHeight);
            s.setbacks = share(j, p, "setbacks", s.setbacks);
            s.shops = share(j, p, "shops", s.shops);
            s.alleys = share(j, p, "alleys", s.alleys);
            s.streetTrees = share(j, p, "streetTrees", s.streetTrees);
            s.roofProps = share(j, p, "roofProps", s.roofProps);
            if (j.contains("colors")) {
                const json& c = j["colors"];
                if (!c.is_array() || c.empty())
                    refuse(at(p, "colors"), "expects a list of colours, got " + shown(c));
                for (std::size_t k = 0; k < c.size(); ++k)
                    s.colors.push_back(color(c[k], at(p, "colors") + "[" + std::to_string(k) + "]"));
            } else {
                // One default colour, so that colors is never empty once a district is read; an
                // empty list in the description is refused above for the same reason.
                s.colors = {Color(0.62f, 0.58f, 0.52f)};
            }
            for (std::size_t k = 0; k < d_.districts.size(); ++k) {
                const District& o = d_.districts[k];
                // The shared rectangle runs from the larger of the starts to the smaller of the
                // ends. For [0, 0]..[2, 2] and [2, 1]..[4, 3] that is columns 2..2 and rows 1..2,
                // so the overlap is reported at [2, 1]. If either span is empty, the districts do
                // not touch.
                const int c0 = std::max(o.from.column, d.from.column), c1 = std::min(o.to.column, d.to.column);
                const int r0 = std::max(o.from.row, d.from.row), r1 = std::min(o.to.row, d.to.row);
                if (c0 <= c1 && r0 <= r1)
                    refuse(p + " (" + d.name + ")", "overlaps districts[" + std::to_string(k) + "] (" + o.name +
                                                        ") at block [" + std::to_string(c0) + ", " +
                                                        std::to_string(r0) + "]");
            }
            // Added only after the comparison, so a district is never tested against itself.
            d_.districts.push_back(std::move(d));
        }
        // Can run only when all districts are in. Together with the overlap test it gives each
        // block exactly one district, so the first match in districtOf is the only one.
        for (int c = 0; c < d_.columnCount(); ++c)
            for (int r = 0; r < d_.rowCount(); ++r)
                if (!d_.districtOf({c, r}))
                    refuse("districts", "leave block [" + std::to_string(c) + ", " + std::to_string(r) +
                                            "] in no district");
    }

    // insert() reports whether the pair was new, which makes the test and the marking one step.
    void claim(BlockCoord b, const std::string& path) {
        if (!usedBlocks_.insert({b.column, b.row}).second)
            refuse(path, "block [" + std::to_string(b.column) + ", " + std::to_string(b.row) +
                             "] is already given to another use");
    }

    void readBlocks(const json& list) {
        if (!list.is_array())
            refuse("blocks", "expects a list, got " + shown(list));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string p = "blocks[" + std::to_string(i) + "]";
            const json& j = list[i];
            onlyKeys(j, p, {"at", "use", "name", "buildingRow"});
            if (!j.contains("at") || !j.contains("use"))
                refuse(p, "needs \"at\" and \"use\"");
            // An entry is checked in full before it is claimed and stored, so the blocks list
            // holds only complete entries.
            BlockEntry b;
            b.at = block(j["at"], at(p, "at"));
            const std::string use = text(j["use"], at(p, "use"));
            if (use == "plaza")
                b.use = BlockUse::Plaza;
            else if (use == "park")
                b.use = BlockUse::Park;
            else if (use == "carpark")
                b.use = BlockUse::CarPark;
            else if (use == "warehouse")
                b.use = BlockUse::Warehouse;
            else if (use == "buildings")
                b.use = BlockUse::Buildings;
            else
                refuse(at(p, "use"),
                       "expects \"plaza\", \"park\", \"carpark\", \"warehouse\" or \"buildings\", got " + shown(j["use"]));
            // The use word stands in for a missing name, so buildingsBlock can always say what a
            // block is given over to, as in "is given over to park".
            b.name = j.contains("name") ? text(j["name"], at(p, "name")) : use;
            b.buildingRow = nonNegative(j, p, "buildingRow", 0.0f);
            // Relies on the diagonals having been read. An entry for "buildings" may lie on a
            // diagonal, since that is what the block would hold anyway.
            for (const DiagonalAvenue& d : d_.diagonals)
                if (b.use != BlockUse::Buildings && crosses(d, b.at))
                    refuse(at(p, "at"), "lies on a diagonal avenue; only buildings fit its halves");
            // Entries for "buildings" are claimed too, so a block may be listed only once whatever
            // its use.
            claim(b.at, at(p, "at"));
            d_.blocks.push_back(std::move(b));
        }
    }

    // Works the cells out anew on each call; with at most 32 blocks across, the list stays short.
    bool crosses(const DiagonalAvenue& d, BlockCoord b) const {
        const std::vector<BlockCoord> cells = diagonalBlocks(d);
        return std::find(cells.begin(), cells.end(), b) != cells.end();
    }

    // A block of buildings not cut by a diagonal avenue, for the features set into one.
    BlockCoord buildingsBlock(const json& j, const std::string& path) {
        // Blocks without an entry under "blocks" count as buildings, so only an entry with another
        // use rules a block out. This is why the blocks must be read before the features.
        const BlockCoord c = block(j, path);
        for (const BlockEntry& b : d_.blocks)
            if (b.at == c && b.use != BlockUse::Buildings)
                refuse(path, "is given over to " + b.name + "; the feature needs a block of buildings");
        for (const DiagonalAvenue& d : d_.diagonals)
            if (crosses(d, c))
                refuse(path, "lies on a diagonal avenue");
        return c;
    }

    EdgeFeature edgeFeature(const json& j, const std::string& path) {
        onlyKeys(j, path, {"block", "side"});
        if (!j.contains("block") || !j.contains("side"))
            refuse(path, "needs \"block\" and \"side\"");
        // Braced initialisation evaluates from left to right, so when both fields are wrong it is
        // the block that gets reported.
        return {buildingsBlock(j["block"], at(path, "block")), side(j["side"], at(path, "side"))};
    }

    void readFeatures(const json& f) {
        onlyKeys(f, "features", {"garage", "flat", "yards"});
        if (f.contains("garage"))
            d_.garage = edgeFeature(f["garage"], "features.garage");
        if (f.contains("flat"))
            d_.flat = edgeFeature(f["flat"], "features.flat");
        // The garage and the flat may share a block as long as they take different sides. Both
        // optionals are tested before they are dereferenced, since either feature may be left out.
        if (d_.garage && d_.flat && d_.garage->block == d_.flat->block && d_.garage->side == d_.flat->side)
            refuse("features.flat", "takes the same side of the same block as the garage");
        if (f.contains("yards")) {
            const json& list = f["yards"];
            if (!list.is_array())
                refuse("features.yards", "expects a list, got " + shown(list));
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string p = "features.yards[" + std::to_string(i) + "]";
                onlyKeys(list[i], p, {"name", "block", "alley"});
                if (!list[i].contains("name") || !list[i].contains("block"))
                    refuse(p, "needs \"name\" and \"block\"");
                YardEntry y;
                y.name = text(list[i]["name"], at(p, "name"));
                y.block = buildingsBlock(list[i]["block"], at(p, "block"));
                // Without "alley" the YardEntry default stays, which is the north side.
                if (list[i].contains("alley"))
                    y.alley = side(list[i]["alley"], at(p, "alley"));
                // One yard per block. The message names the earlier yard, which is already in the
                // list.
                for (const YardEntry& o : d_.yards)
                    if (o.block == y.block)
                        refuse(at(p, "block"), "already holds the yard " + o.name);
                d_.yards.push_back(std::move(y));
            }
        }
    }

    void readWaterfront(const json& w) {
        onlyKeys(w, "waterfront", {"side", "promenade", "water", "level"});
        // The mere presence of the object switches the waterfront on, so an empty {} gives one on
        // the north side with the default widths and level.
        d_.waterfront.present = true;
        if (w.contains("side"))
            d_.waterfront.side = side(w["side"], "waterfront.side");
        d_.waterfront.promenade = positive(w, "waterfront", "promenade", d_.waterfront.promenade);
        d_.waterfront.water = positive(w, "waterfront", "water", d_.waterfront.water);
        d_.waterfront.level = numberOr(w, "waterfront", "level", d_.waterfront.level);
        // Heights count upwards, so lower water is more negative: -0.3 itself passes, -0.2 is
        // refused, and the default of -1.6 is well below the limit.
        if (d_.waterfront.level > -0.3f)
            refuse("waterfront.level", "expects the water below the quay (-0.3 or lower)");
    }

    void readLandmarks(const json& list) {
        if (!list.is_array())
            refuse("landmarks", "expects a list, got " + shown(list));
        // The city reaches to the far pavements of its outer streets.
        auto reach = [&](const std::vector<int>& avenues, int line) {
            // Avenues and streets differ in width, so each outer line is looked up on its own.
            // With the defaults set in readStreets, an ordinary street reaches 5.7 + 4 = 9.7 m
            // beyond its line and an avenue 6.6 + 5 = 11.6 m.
            const StreetKind& k = std::find(avenues.begin(), avenues.end(), line) != avenues.end() ? d_.avenue : d_.street;
            return k.halfWidth() + k.pavement;
        };
        // Uses the finished grid and street kinds, which is why landmarks are read last. The
        // bounds leave out the waterfront and the outskirts, so a landmark cannot stand there.
        const float x0 = d_.lineX(0) - reach(d_.avenueLinesX, 0);
        const float x1 = d_.lineX(d_.columnCount()) + reach(d_.avenueLinesX, d_.columnCount());
        const float z0 = d_.lineZ(0) - reach(d_.avenueLinesZ, 0);
        const float z1 = d_.lineZ(d_.rowCount()) + reach(d_.avenueLinesZ, d_.rowCount());
        std::set<std::string> names;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string p = "landmarks[" + std::to_string(i) + "]";
            const json& j = list[i];
            onlyKeys(j, p, {"name", "at", "door", "facing", "for"});
            LandmarkEntry l;
            if (!j.contains("name"))
                refuse(p, "needs a \"name\"");
            l.name = text(j["name"], at(p, "name"));
            // The empty test comes first, so an empty name never enters the set. Names must be
            // unique among all landmarks in the list.
            if (l.name.empty() || !names.insert(l.name).second)
                refuse(at(p, "name"), "\"" + l.name + "\" is empty or named twice");
            // Comparing the two flags for equality catches both mistakes at once: neither key
            // given, or both.
            if (j.contains("at") == j.contains("door"))
                refuse(p + " (" + l.name + ")", "needs either \"at\" (a point) or \"door\" (a point near a building front)");
            l.door = j.contains("door");
            const char* key = l.door ? "door" : "at";
            l.at = pair(j[key], at(p, key));
            // Points exactly on the bounds are accepted. A door is tested by the point as written,
            // before any snapping to a building front.
            if (l.at.x < x0 || l.at.x > x1 || l.at.y < z0 || l.at.y > z1)
                refuse(at(p, key) + " (" + l.name + ")", shown(j[key]) + " lies outside the city");
            l.facing = numberOr(j, p, "facing", 0.0f);
            if (j.contains("for"))
                l.purpose = text(j["for"], at(p, "for"));
            d_.landmarks.push_back(std::move(l));
        }
    }
};

} // namespace

// Gives back either a description or an error, never both. Problems in the text are reported
// through the result rather than thrown, with the source name at the front of the message.
CityDescriptionResult parseCityDescription(std::string_view textIn, const std::string& source) {
    CityDescriptionResult result;
    json root;
    try {
        // The last two arguments make the parser throw on bad syntax and skip comments, which
        // plain JSON does not allow.
        root = json::parse(textIn.begin(), textIn.end(), nullptr, true, true);
    } catch (const json::parse_error& e) {
        result.error = source + ": not valid JSON: " + e.what();
        return result;
    }
    // Read into a local object that reaches the result only after every check has passed, so
    // callers never see a half-filled description.
    CityDescription d;
    d.source = source;
    try {
        DescriptionReader(d).read(root);
    } catch (const Refusal& r) {
        result.error = source + ": " + r.message;
        return result;
    } catch (const json::exception& e) {
        // Catches errors the JSON library raises itself while values are read; they carry the
        // library's own text instead of a field path.
        result.error = source + ": " + e.what();
        return result;
    }
    result.description = std::move(d);
    return result;
}

CityDescriptionResult loadCityDescription(const std::string& contentDir, const std::string& name) {
    // The name becomes part of a file path, so it is checked before the path is put together.
    if (!isSafeRelativeName(name))
        return {std::nullopt, "city \"" + name + "\": not a valid content name"};
    const std::string path = contentDir + "/cities/" + name + ".city.json";
    const std::optional<std::string> content = readTextFile(path);
    if (!content)
        return {std::nullopt, path + ": cannot be read"};
    // The path doubles as the source name, so each refusal begins with the file to edit, and the
    // description keeps it in its source field.
    return parseCityDescription(*content, path);
}

} // namespace engine
