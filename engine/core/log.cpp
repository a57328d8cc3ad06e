/*
 * Every message passes through one write function, which stores it in a process-wide history and
 * then copies it to whichever of stdout, stderr and a file are switched on. A capture holds no
 * lines itself: it remembers a position in that history and reads from there on when asked.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

namespace engine {

namespace {
struct LogState {
    std::vector<LogLine> history;
    // Added to an index in history, this gives a line's absolute number, which clearing does not
    // change.
    std::size_t historyBase = 0; // lines dropped from the front by clearHistory()
    LogLevel stderrLevel = LogLevel::Warning;
    bool stderrEnabled = true;
    bool stdoutEnabled = false;
    std::unique_ptr<std::ofstream> file;
};
// Built on first use, so code that logs during static initialisation finds it ready.
LogState& state() {
    static LogState s;
    return s;
}
} // namespace

const char* Log::levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "info";
}

void Log::write(LogLevel level, std::string_view message) {
    auto& s = state();
    // Kept whatever the sinks and levels are, so a line shown nowhere can still be searched for.
    s.history.push_back({level, std::string(message)});
    const char* name = levelName(level);
    if (s.stdoutEnabled) {
        std::cout << name << ": " << message << '\n' << std::flush;
    }
    // With stdout on, stderr stays quiet, so a terminal showing both does not get the line twice.
    if (s.stderrEnabled && !s.stdoutEnabled && level >= s.stderrLevel) {
        std::cerr << name << ": " << message << '\n';
    }
    if (s.file && *s.file) {
        *s.file << name << ": " << message << '\n';
        s.file->flush();
    }
}

void Log::info(std::string_view m) { write(LogLevel::Info, m); }
void Log::warning(std::string_view m) { write(LogLevel::Warning, m); }
void Log::error(std::string_view m) { write(LogLevel::Error, m); }

void Log::setStderrLevel(LogLevel minimum) { state().stderrLevel = minimum; }
void Log::setStderrEnabled(bool enabled) { state().stderrEnabled = enabled; }
void Log::setStdoutEnabled(bool enabled) { state().stdoutEnabled = enabled; }

// A path that will not open leaves the earlier file in use.
bool Log::openFile(const std::string& path) {
    auto f = std::make_unique<std::ofstream>(path, std::ios::app);
    if (!*f)
        return false;
    state().file = std::move(f);
    return true;
}

void Log::closeFile() { state().file.reset(); }

const std::vector<LogLine>& Log::history() { return state().history; }

void Log::clearHistory() {
    auto& s = state();
    s.historyBase += s.history.size();
    s.history.clear();
}

// fromLine is an index into the history as it is now, not an absolute number; past the end,
// nothing matches.
bool Log::contains(std::string_view text, std::size_t fromLine) {
    const auto& h = history();
    for (std::size_t i = fromLine; i < h.size(); ++i)
        if (h[i].message.find(text) != std::string::npos)
            return true;
    return false;
}

// Capture positions are absolute line numbers, so clearHistory() in between is harmless.
LogCapture::LogCapture() : start_(state().historyBase + state().history.size()) {}

std::vector<LogLine> LogCapture::lines() const {
    auto& s = state();
    std::vector<LogLine> out;
    const std::size_t from = start_ > s.historyBase ? start_ - s.historyBase : 0;
    for (std::size_t i = from; i < s.history.size(); ++i)
        out.push_back(s.history[i]);
    return out;
}

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

bool LogCapture::contains(LogLevel level, std::string_view text) const {
    for (const auto& l : lines())
        if (l.level == level && l.message.find(text) != std::string::npos)
            return true;
    return false;
}

std::size_t LogCapture::count(std::string_view text) const {
    std::size_t n = 0;
    for (const auto& l : lines())
        if (l.message.find(text) != std::string::npos)
            ++n;
    return n;
}

} // namespace engine
