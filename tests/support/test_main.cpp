// The main of every test executable: log lines stay in memory (tests read them through
// LogCapture) and reach stderr only when KARVOSSA_TEST_LOG is set.
#include "engine/core/log.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    engine::Log::setStderrEnabled(std::getenv("KARVOSSA_TEST_LOG") != nullptr);
    engine::Log::setStderrLevel(engine::LogLevel::Info);
    return RUN_ALL_TESTS();
}
