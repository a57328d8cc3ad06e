// The game's city, generated once for the tests of one run, and its navigation mesh, baked
// once from it.
#pragma once

#include "engine/city/city_generator.h"
#include "engine/nav/nav_mesh.h"

#include <string>

namespace engine::testing {

inline const CityDescription& karvossaDescription() {
    static const CityDescription d = [] {
        CityDescriptionResult r = loadCityDescription(std::string(KARVOSSA_SOURCE_DIR) + "/content", "Karvossa");
        return r.description ? *r.description : CityDescription{};
    }();
    return d;
}

inline const CityLayout& karvossa() {
    static const CityLayout city = [] {
        CityGenerateResult r = generateCity(karvossaDescription());
        return r.layout ? std::move(*r.layout) : CityLayout{};
    }();
    return city;
}

inline const NavMesh& karvossaNav() {
    static NavMesh mesh;
    static const bool baked = [] {
        mesh.build(karvossa().navigation, {});
        return true;
    }();
    (void)baked;
    return mesh;
}

} // namespace engine::testing
