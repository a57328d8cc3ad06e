// Copies of object templates: a template file ("template:ui/mail_row", parsed once per run)
// or a scene object used as one. A copy is assembled without lifecycle calls and wakes up
// when it is complete, under its parent (or as a root of the parent's or the active scene).
// References and event calls that point inside the template point inside the copy; those
// that point outside keep their target. Shared records are copied, assets stay shared.
// A template that cannot be made logs an error naming the file, object and field and
// gives null.
#pragma once

#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/reflect/template_ref.h"

namespace engine {

// With a parent the template's own local position and rotation are kept under it.
GameObject* instantiate(const TemplateRef& tpl, Transform* parent = nullptr);
// At a world position and rotation (under parent when given).
GameObject* instantiate(const TemplateRef& tpl, Vec3 position, Quat rotation, Transform* parent = nullptr);
GameObject* instantiate(const TemplateRef& tpl, Transform* parent, Vec3 position, Quat rotation);

GameObject* instantiate(GameObject& original, Transform* parent = nullptr);
GameObject* instantiate(GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);

} // namespace engine
