// The light of a scene as content sets it: a sun (DirectionalLight, shining along its object's
// forward axis, with the ambient light of sky and ground and whether it casts the shadow map)
// and fog (SceneFog, thickening with distance towards the sky colour or a colour of its own).
// Without them the renderer uses a default sun and a light haze; the first enabled one counts.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

class DirectionalLight final : public Behaviour {
public:
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    Color skyAmbient{0.42f, 0.46f, 0.55f, 1.0f};
    Color groundAmbient{0.25f, 0.23f, 0.21f, 1.0f};
    bool shadows = true;
    float shadowDistance = 90.0f; // metres around the camera's view that receive shadows

    void onEnable() override;
    void onDisable() override;
};

class SceneFog final : public Behaviour {
public:
    float density = 0.004f;  // per metre: about half-way to the fog colour at 1/(density·1.2) m
    bool useSkyColor = true; // the camera's background colour
    Color color{0.6f, 0.65f, 0.7f, 1.0f};

    void onEnable() override;
    void onDisable() override;
};

} // namespace engine
