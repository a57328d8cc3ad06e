// Text dumps of GameData in the format save_interop.cs prints, and the graphs both sides build, so
// that the interop tests compare one string with another.
#pragma once

#include "game/business/game_data.h"

#include <string>

namespace karvossa_test {

// Records are numbered in the order they are first met; a record met again prints only "#n".
std::string dumpGameData(const game::GameData& data);

// The "mails" graph of save_interop.cs: nulls in both lists, shared records, extreme values and a
// drug value outside the named ones.
game::GameData mailsScenario();

// 1000 mails, newest first, and 3 bag entries: the graph the benchmarks time.
game::GameData benchScenario();

} // namespace karvossa_test
