/*
 * Builds a private copy of the content folder whose city scene also holds the dealer objects. The
 * source scene and the fragment are parsed, then roots, children and event calls are added to the
 * scene in memory, and the result replaces the scene file in the copy; the source folder is just
 * read. The order matters, since children and events may name objects that the roots bring in.
 * Failures come back as an empty path with the reason in error.
 */
#include "tests/game/business/dealer_content.h"

#include "engine/core/paths.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace dealer_test {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool readJson(const fs::path& file, json& out, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        // The last two arguments turn on exceptions and allow comments in the JSON, so a syntax
        // error ends up in the message below.
        out = json::parse(text.str(), nullptr, true, true);
    } catch (const std::exception& e) {
        error = file.string() + ": " + e.what();
        return false;
    }
    return true;
}

// The object at "@A/B/C" among the scene's roots.
json* objectAt(json& scene, const std::string& target) {
    // Drops the leading '@' and a trailing component type: "@A/B#Button" becomes "A/B".
    std::string path = target.substr(1);
    const auto hash = path.find('#');
    if (hash != std::string::npos)
        path = path.substr(0, hash);
    json* list = &scene["objects"];
    json* found = nullptr;
    std::stringstream parts(path);
    std::string name;
    while (std::getline(parts, name, '/')) {
        found = nullptr;
        for (json& o : *list)
            if (o.value("name", "") == name) {
                found = &o;
                break;
            }
        if (!found)
            return nullptr;
        // Adds an empty child list where there is none, so callers can append to it right away. A
        // lookup can therefore change the scene.
        if (!found->contains("children"))
            (*found)["children"] = json::array();
        list = &(*found)["children"];
    }
    return found;
}

} // namespace

std::string mergedContent(const std::string& dir, std::string& error) {
    const fs::path source = engine::defaultContentDir();
    const fs::path target = fs::path(dir) / "content";
    std::error_code ec;
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot copy the content folder: " + ec.message();
        return {};
    }
    json scene, fragment;
    if (!readJson(source / "scenes" / "Karvossa.scene.json", scene, error))
        return {};
    // Once the fragment is part of the scene file, the copy is used as it is.
    if (objectAt(scene, "@Activities/Activity7/Dealer"))
        return target.string();
    if (!readJson(source / "scenes" / "fragments" / "dealer.fragment.json", fragment, error))
        return {};
    // Roots go in before any path is resolved. Growing this list later could also invalidate
    // pointers that objectAt has returned.
    for (const json& root : fragment["roots"])
        scene["objects"].push_back(root);
    for (const auto& [path, children] : fragment["children"].items()) {
        json* parent = objectAt(scene, path);
        if (!parent) {
            error = "the fragment names " + path + ", which the scene does not hold";
            return {};
        }
        for (const json& child : children)
            (*parent)["children"].push_back(child);
    }
    for (const auto& [path, fields] : fragment["events"].items()) {
        json* owner = objectAt(scene, path);
        // The type follows the '#': "@A/B#Button" gives "Button".
        const std::string type = path.substr(path.find('#') + 1);
        json* component = nullptr;
        if (owner)
            for (json& c : (*owner)["components"])
                if (c.value("type", "") == type)
                    component = &c;
        if (!component) {
            error = "the fragment names " + path + ", which the scene does not hold";
            return {};
        }
        // Calls are appended, so those the scene already has on the event stay and come first.
        for (const auto& [field, calls] : fields.items())
            for (const json& c : calls)
                (*component)["fields"][field].push_back(c);
    }
    std::ofstream out(target / "scenes" / "Karvossa.scene.json");
    out << scene.dump(1);
    if (!out) {
        error = "cannot write the merged scene";
        return {};
    }
    return target.string();
}

} // namespace dealer_test
