// Registration of the core's own types, so scene files and dumps reach them.
#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"

namespace engine {

namespace reflect::detail {
// Called by the registry when it is first used, so these are there in every program.
void registerCoreTypes() {
    reflect::Class<Component>("Component");
    reflect::Class<Behaviour>("Behaviour")
        .base<Component>()
        .property("enabled", &Behaviour::enabled, &Behaviour::setEnabled);
    reflect::Class<Transform>("Transform")
        .base<Component>()
        .property("localPosition", &Transform::localPosition, &Transform::setLocalPosition)
        .property("localRotation", &Transform::localRotation, &Transform::setLocalRotation)
        .property("localScale", &Transform::localScale, &Transform::setLocalScale)
        .property("position", &Transform::position, &Transform::setPosition)
        .property("rotation", &Transform::rotation, &Transform::setRotation);
}
} // namespace reflect::detail

} // namespace engine
