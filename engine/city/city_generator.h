// The city generator: a CityDescription in, a CityLayout out. Deterministic: the same
// description gives the same layout, piece for piece, on every run and every machine, so the
// navigation bake of a city is found again in the cache by its content hash.
//
// It refuses (an error naming the field) what only shows once the city is laid out: a point
// landmark inside a building or in the river, a door landmark with no building front near it.
#pragma once

#include "engine/city/city_description.h"
#include "engine/city/city_layout.h"

#include <optional>
#include <string>

namespace engine {

struct CityGenerateResult {
    std::optional<CityLayout> layout;
    std::string error;
};

CityGenerateResult generateCity(const CityDescription& description);

} // namespace engine
