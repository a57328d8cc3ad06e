// The run-time state of a timeline player's tracks: what each track drives and what it
// changed, so stopping can put it back. Shared by the player and the track code; not part
// of the module's interface.
#pragma once

#include "engine/camera/camera_brain.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/object.h"
#include "engine/reflect/registry.h"
#include "engine/timeline/timeline_player.h"

#include <string>
#include <vector>

namespace engine {

struct TimelinePlayer::Tracks {
    // One field of a bound component that a track drives through the reflection registry,
    // with its value from before the track touched it.
    struct Field {
        Ref<Component> component;
        const reflect::FieldInfo* info = nullptr;
        void* owner = nullptr;
        Color color;
        float number = 0.0f;
        int integer = 0;
        std::string text;

        bool live() const { return info && component.get(); }
    };
    struct Track {
        Ref<GameObject> target;
        bool captured = false;
        bool originalActive = false;
        std::vector<Field> fields;
        bool animating = false;
        bool cameraOverride = false;
        Ref<CameraBrain> brain;
        std::vector<Ref<VirtualCamera>> clipCameras;
        std::vector<char> wasActive;
        std::vector<char> destinationSet;
        bool dilating = false;
        float originalTimeScale = 1.0f;
        bool warned = false;
    };
    std::vector<Track> tracks;
};

} // namespace engine
