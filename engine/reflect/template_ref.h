// A reference to an object template: a template file under content/templates
// ("template:ui/mail_row") or a scene object used as one. Code can tell it apart from a
// live object; instantiate() in engine/scene makes copies of it.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"

#include <string>

namespace engine {

struct TemplateRef {
    std::string path;         // template file name without extension, "" when a scene object
    Ref<GameObject> object;   // the scene object used as a template
    bool isSet() const { return !path.empty() || object.wasSet(); }
    explicit operator bool() const { return !path.empty() || static_cast<bool>(object); }
    friend bool operator==(const TemplateRef& a, const TemplateRef& b) {
        return a.path == b.path && a.object == b.object;
    }
};

} // namespace engine
