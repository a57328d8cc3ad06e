/*
 * Paints a list of components in one colour through reflection, so it needs no knowledge of their
 * types. awake() may first replace the colour with a palette pick; it and setColor() both end in
 * apply().
 */
#include "engine/vehicle/vehicle_paint.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"

namespace engine {

void VehiclePaint::setColor(Color c) {
    color = c;
    apply();
}

void VehiclePaint::awake() {
    // The pick overwrites color itself, and an empty palette leaves color as it was.
    if (randomColor && !palette.empty())
        color = palette[static_cast<std::size_t>(
            gameObject().engine().random().range(0, static_cast<int>(palette.size())))];
    apply();
}

void VehiclePaint::apply() {
    const reflect::Registry& registry = reflect::Registry::instance();
    for (const Ref<Component>& ref : parts) {
        Component* part = ref.get();
        if (!part)
            continue;
        const reflect::ClassInfo* cls = registry.classOf(*part);
        const reflect::FieldInfo* field = cls ? cls->findField("color") : nullptr;
        // set() is handed a bare pointer to a Color, so the field's kind must be checked first. A
        // part that fails is reported and skipped, and the rest are still painted.
        if (!field || !field->type || field->type()->kind != reflect::Kind::Color || field->readOnly) {
            Log::warning("VehiclePaint on " + gameObject().path() + ": " + part->gameObject().path() +
                         " has no colour to paint");
            continue;
        }
        field->set(cls->ownerOf(part), &color);
    }
}

KARVOSSA_REFLECT(VehiclePaint) {
    reflect::Class<VehiclePaint>("VehiclePaint")
        .base<Behaviour>()
        .field("color", &VehiclePaint::color)
        .field("parts", &VehiclePaint::parts)
        .field("palette", &VehiclePaint::palette)
        .field("randomColor", &VehiclePaint::randomColor);
}

} // namespace engine
