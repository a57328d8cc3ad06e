// The debug log: info, warning and error lines. Lines go to the configured sinks
// (stderr, a file, stdout) and are kept in memory for the run so that tests and scripts
// can ask whether a line was logged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string message;
};

class Log {
public:
    static void info(std::string_view message);
    static void warning(std::string_view message);
    static void error(std::string_view message);
    static void write(LogLevel level, std::string_view message);

    // Sinks. By default warnings and errors go to stderr and nothing else is written.
    static void setStderrLevel(LogLevel minimum);
    static void setStderrEnabled(bool enabled);
    static void setStdoutEnabled(bool enabled); // every line to stdout ("--log -")
    static bool openFile(const std::string& path); // appends every line
    static void closeFile();

    // Every line logged since the process started (or since clearHistory()).
    static const std::vector<LogLine>& history();
    static void clearHistory();
    static bool contains(std::string_view text, std::size_t fromLine = 0);

    static const char* levelName(LogLevel level);
};

// Records the lines logged while it lives; tests use it to check messages.
class LogCapture {
public:
    LogCapture();
    std::vector<LogLine> lines() const;
    bool contains(std::string_view text) const;
    bool contains(LogLevel level, std::string_view text) const;
    std::size_t count(std::string_view text) const;

private:
    std::size_t start_;
};

} // namespace engine
