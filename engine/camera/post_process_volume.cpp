/*
 * Picks the one global volume whose chromatic aberration counts, works out its strength, and
 * limits the intensity set through the setter.
 */
#include "engine/camera/post_process_volume.h"

#include "engine/core/engine.h"
#include "engine/reflect/reflect.h"

namespace engine {

// A NaN or infinite value turns the effect off instead of being clamped, so infinity gives 0 and
// not 1.
void PostProcessVolume::setChromaticAberrationIntensity(float value) {
    chromaticAberration.intensity = clamp01(isFinite(value) ? value : 0.0f);
}

float PostProcessVolume::effectiveChromaticAberration(const Engine& engine) {
    const PostProcessVolume* best = nullptr;
    for (PostProcessVolume* v : engine.findObjectsOfType<PostProcessVolume>()) {
        if (!v->isActiveAndEnabled() || !v->isGlobal || !v->chromaticAberration.active)
            continue;
        // The strict comparison keeps the volume found first when priorities are equal.
        if (!best || v->priority > best->priority)
            best = v;
    }
    if (!best)
        return 0.0f;
    // The fields are public and can be written without the setter, so they are checked again here.
    // An intensity of 1.5 with a weight of 0.5 gives 1 * 0.5 = 0.5.
    const float intensity =
        isFinite(best->chromaticAberration.intensity) ? best->chromaticAberration.intensity : 0.0f;
    const float weight = isFinite(best->weight) ? best->weight : 0.0f;
    return clamp01(intensity) * clamp01(weight);
}

KARVOSSA_REFLECT(PostProcessVolume) {
    reflect::Record<ChromaticAberration>("ChromaticAberration")
        .field("active", &ChromaticAberration::active)
        .field("intensity", &ChromaticAberration::intensity);
    reflect::Class<PostProcessVolume>("PostProcessVolume")
        .base<Behaviour>()
        .field("isGlobal", &PostProcessVolume::isGlobal)
        .field("weight", &PostProcessVolume::weight)
        .field("priority", &PostProcessVolume::priority)
        .field("chromaticAberration", &PostProcessVolume::chromaticAberration)
        .op("setChromaticAberrationIntensity", &PostProcessVolume::setChromaticAberrationIntensity);
}

} // namespace engine
