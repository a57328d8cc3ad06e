// Where the engine's modules meet: the scene module's shared assets are loaded by the modules
// that own their kinds (animation graphs, sound recipes, timelines), and cut-scenes' animation
// tracks pose characters through their animators.
#pragma once

namespace engine {

// Registers the asset loaders of the engine's modules with the scene module. Runs once at
// start-up in every program that links this module; calling it again is harmless.
void registerEngineAssetLoaders();

} // namespace engine
