// The loaded scenes as JSON, for the script runner's dump step, --dump and bug reports:
//   {"scenes": [{"name", "buildIndex", "objects": [OBJECT...]}]}
//   OBJECT = {"name", "path", "tag", "layer", "activeSelf", "activeInHierarchy",
//             "position": [x, y, z] (world), "rotation": [x, y, z] (world Euler degrees),
//             "components": [{"type", "enabled", "fields": {name: value}}], "children": [OBJECT...]}
// Short number arrays (vectors, angles, colours) stay on one line, as in the content files.
// Field values use the scene files' conversion: references as target strings, enums by name,
// templates as "template:NAME". Scenes still loading are left out; the persistent scene is last.
#pragma once

#include <string>

namespace engine {

class Engine;

std::string dumpScenes(Engine& engine);
// Written atomically; false with an error when the file cannot be written.
bool writeSceneDump(Engine& engine, const std::string& path, std::string& error);

} // namespace engine
