// Where the scene module's shared assets meet the modules that own asset kinds: animation
// graphs, sound recipes and timelines are loaded by their own modules' readers.
#pragma once

namespace engine {

// Registers the asset loaders of the engine's modules with the scene module. Runs once at
// start-up in every program that links this module; calling it again is harmless.
void registerEngineAssetLoaders();

} // namespace engine
