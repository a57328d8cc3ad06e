// The project settings authored in content/settings.json: tags, the 32 layers and their
// collision matrix, and sections that other modules read (input axes, addresses).
#pragma once

#include "engine/core/value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class ProjectSettings {
public:
    // Loads from a file; on failure logs an error naming the file and keeps the built-in
    // defaults (the tags "Untagged" and "Player", layer 0 "Default", everything collides).
    bool load(const std::string& path);
    bool loadFromText(const std::string& text, const std::string& sourceName);

    const std::vector<std::string>& tags() const { return tags_; }
    bool hasTag(const std::string& tag) const;

    const std::string& layerName(int layer) const;
    int layerIndex(const std::string& name) const; // -1 when unknown
    // A mask of the named layers; unknown names are logged and skipped.
    std::uint32_t layerMask(const std::vector<std::string>& names) const;
    // Which layers a layer collides with (bit per layer).
    std::uint32_t collisionMask(int layer) const;
    bool layersCollide(int a, int b) const;
    void setLayersCollide(int a, int b, bool collide);

    // A top-level section, for modules with settings of their own; empty when absent.
    std::optional<Value> section(const std::string& name) const;
    // The same section as JSON text, for the engine modules that read it with their own reader.
    std::optional<std::string> sectionJson(const std::string& name) const;
    // A string value of the "addresses" section (store page, privacy policy...).
    std::string address(const std::string& key) const;

    ProjectSettings();

private:
    std::vector<std::string> tags_;
    std::array<std::string, 32> layers_;
    std::array<std::uint32_t, 32> matrix_;
    std::string rawText_;
};

} // namespace engine
