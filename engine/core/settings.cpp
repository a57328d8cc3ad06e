/*
 * Holds a project's tags, layer names and layer collision matrix, read from a JSON document.
 * Loading checks the document part by part into a fresh object and replaces the current one only
 * when the whole load succeeds. The source text is kept along with the parsed values, and the
 * section and address lookups parse it again on each call, so they suit occasional use rather than
 * per-frame work. Until a load succeeds they find nothing.
 */
#include "engine/core/settings.h"

#include "engine/core/files.h"
#include "engine/core/json_internal.h"
#include "engine/core/log.h"

#include <algorithm>

namespace engine {

using json = nlohmann::json;

ProjectSettings::ProjectSettings() {
    tags_ = {"Untagged", "Player"};
    layers_[0] = "Default";
    // Row a holds one bit per layer b; all ones means that every pair of layers collides until
    // told otherwise.
    matrix_.fill(0xffffffffu);
}

bool ProjectSettings::load(const std::string& path) {
    auto text = readTextFile(path);
    if (!text) {
        Log::error("project settings " + path + " cannot be read; using built-in defaults");
        return false;
    }
    return loadFromText(*text, path);
}

bool ProjectSettings::loadFromText(const std::string& text, const std::string& sourceName) {
    json doc;
    std::string why;
    if (!json_util::parseText(text, doc, why)) {
        Log::error("project settings " + sourceName + ": not valid JSON: " + why + "; using built-in defaults");
        return false;
    }
    if (!doc.is_object()) {
        Log::error("project settings " + sourceName + " is not a JSON object; using built-in defaults");
        return false;
    }
    // Starts from the defaults and is filled on the side, so any early return below leaves this
    // object as it was.
    ProjectSettings next;
    if (doc.contains("tags")) {
        if (!doc["tags"].is_array()) {
            Log::error("project settings " + sourceName + ": \"tags\" must be a list of names");
            return false;
        }
        // Names add to the built-in tags: ["Player", "Enemy"] yields Untagged, Player, Enemy.
        // Duplicates and entries that are not strings are skipped without a message.
        for (auto& t : doc["tags"])
            if (t.is_string() && !next.hasTag(t.get<std::string>()))
                next.tags_.push_back(t.get<std::string>());
    }
    if (doc.contains("layers")) {
        const json& layers = doc["layers"];
        if (!layers.is_object()) {
            Log::error("project settings " + sourceName + ": \"layers\" must map layer numbers to names");
            return false;
        }
        for (auto& [k, v] : layers.items()) {
            int index = -1;
            // stoi throws on a key that does not start with a number or does not fit an int; -1
            // then makes the range check below refuse it.
            try {
                index = std::stoi(k);
            } catch (...) {
                index = -1;
            }
            if (index < 0 || index > 31 || !v.is_string()) {
                Log::error("project settings " + sourceName + ": layer \"" + k +
                           "\" is not 0..31 with a name");
                return false;
            }
            next.layers_[static_cast<std::size_t>(index)] = v.get<std::string>();
        }
    }
    if (doc.contains("ignoreCollisions")) {
        // A list of [layerA, layerB] name pairs that do not collide.
        for (auto& pair : doc["ignoreCollisions"]) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                Log::error("project settings " + sourceName +
                           ": \"ignoreCollisions\" entries are [layer, layer]");
                return false;
            }
            // Names are looked up among the layers just read, so "layers" has to be handled before
            // this block.
            const int a = next.layerIndex(pair[0]), b = next.layerIndex(pair[1]);
            if (a < 0 || b < 0) {
                Log::error("project settings " + sourceName +
                           ": unknown layer in \"ignoreCollisions\": " + json_util::shortText(pair));
                return false;
            }
            next.setLayersCollide(a, b, false);
        }
    }
    // Stored only after the checks have passed, so the later lookups work on text known to parse
    // as an object.
    next.rawText_ = text;
    *this = std::move(next);
    return true;
}

bool ProjectSettings::hasTag(const std::string& tag) const {
    return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

const std::string& ProjectSettings::layerName(int layer) const {
    // Static because the method returns a reference, which must stay valid for a layer out of
    // range too.
    static const std::string none;
    return layer >= 0 && layer < 32 ? layers_[static_cast<std::size_t>(layer)] : none;
}

int ProjectSettings::layerIndex(const std::string& name) const {
    // Unnamed layers hold empty strings, so without this check an empty name would match the first
    // unnamed layer.
    if (name.empty())
        return -1;
    for (int i = 0; i < 32; ++i)
        if (layers_[static_cast<std::size_t>(i)] == name)
            return i;
    return -1;
}

// Unknown names are warned about and left out: names found at layers 0 and 3 plus an unknown one
// give 1 | 8 = 9.
std::uint32_t ProjectSettings::layerMask(const std::vector<std::string>& names) const {
    std::uint32_t mask = 0;
    for (const auto& n : names) {
        const int i = layerIndex(n);
        if (i < 0)
            Log::warning("unknown layer name \"" + n + "\" in a layer mask");
        else
            mask |= 1u << i;
    }
    return mask;
}

std::uint32_t ProjectSettings::collisionMask(int layer) const {
    // An invalid layer gets an empty mask, meaning it collides with nothing.
    return layer >= 0 && layer < 32 ? matrix_[static_cast<std::size_t>(layer)] : 0u;
}

bool ProjectSettings::layersCollide(int a, int b) const {
    // The shift binds tighter than the &, so this tests bit b of row a.
    return a >= 0 && a < 32 && b >= 0 && b < 32 && (matrix_[static_cast<std::size_t>(a)] >> b & 1u);
}

void ProjectSettings::setLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return;
    // Written to both rows to keep the matrix symmetric: switching off 2 and 5 clears bit 5 in row
    // 2 and bit 2 in row 5.
    auto set = [&](int x, int y) {
        if (collide)
            matrix_[static_cast<std::size_t>(x)] |= 1u << y;
        else
            matrix_[static_cast<std::size_t>(x)] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
}

std::optional<Value> ProjectSettings::section(const std::string& name) const {
    if (rawText_.empty())
        return std::nullopt;
    json doc;
    std::string why;
    // An absent section and a text that does not parse both come back as nullopt, without a log
    // entry.
    if (!json_util::parseText(rawText_, doc, why) || !doc.contains(name))
        return std::nullopt;
    return fromJson(doc[name]);
}

std::optional<std::string> ProjectSettings::sectionJson(const std::string& name) const {
    if (rawText_.empty())
        return std::nullopt;
    json doc;
    std::string why;
    if (!json_util::parseText(rawText_, doc, why) || !doc.contains(name))
        return std::nullopt;
    return doc[name].dump();
}

std::string ProjectSettings::address(const std::string& key) const {
    if (rawText_.empty())
        return {};
    json doc;
    std::string why;
    if (!json_util::parseText(rawText_, doc, why) || !doc.contains("addresses") || !doc["addresses"].is_object())
        return {};
    const json& a = doc["addresses"];
    // A missing key and a value that is not a string look the same to the caller: an empty string.
    return a.contains(key) && a[key].is_string() ? a[key].get<std::string>() : std::string();
}

} // namespace engine
