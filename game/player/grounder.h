// Qv.Grounder: the ground probe, an authored settings asset shared by characters. It casts
// a short ray down at each probe point, says whether the character stands on ground and
// eases the character's height onto the average of what it found.
#pragma once

#include "engine/math/math.h"

#include <vector>

namespace engine {
class Transform;
}

namespace Qv {

class Grounder {
public:
    bool HandleRotation = false; // also tilt the character to the ground normal
    float PositionSpeed = 15.0f; // height damping speed
    float RotationSpeed = 3.0f;  // tilt speed
    // Probe points relative to the character, in its local frame.
    std::vector<engine::Vec3> GroundCheckOffset;
    bool Debuging = false;

    // Rays start m_GroundCheckDistance above each probe point and reach
    // m_GroundCheckDistanceOffset below it. On a hit the transform's height is damped towards
    // the average of the hit heights, a miss counting as the current height, the current
    // height counted once more; without any hit the transform is left alone. Where given,
    // highestHit receives the height of the highest point a ray found.
    bool Grounded(engine::Transform* m_Transform, float m_GroundCheckDistance,
                  float m_GroundCheckDistanceOffset, int GroundMask, float* highestHit = nullptr) const;
};

} // namespace Qv
