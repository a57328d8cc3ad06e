/*
 * Records screen views and events in memory and as lines of a JSON file. screenView and event both
 * go through record, which stamps the entry with utcNow, keeps it in entries_ and then appends it
 * to the file. recorded searches only entries_, so it knows nothing of lines left in the file by
 * earlier runs.
 */
#include "game/services/analytics.h"

#include "engine/core/json_lines.h"
#include "engine/core/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace game {

std::string utcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    // Seconds and milliseconds come from the same reading of the clock, so they belong together:
    // 1234 ms after the epoch gives 1970-01-01T00:00:01.234Z.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    // gmtime_r fills the caller's tm, unlike gmtime, which shares a static one between calls.
    gmtime_r(&secs, &tm);
    char buf[64];
    // tm counts years from 1900 and months from 0, hence the two additions.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

Analytics::Analytics(engine::Engine& engine) : engine_(engine) {}

Analytics& Analytics::instance() {
    return engine::Engine::current().subsystem<Analytics>();
}

std::string Analytics::filePath() const {
    return engine_.paths().dataDir + "/analytics.jsonl";
}

bool Analytics::screenView(std::string_view name) {
    return record("screen", name, {});
}

bool Analytics::event(std::string_view name, const std::vector<std::pair<std::string, std::string>>& fields) {
    return record("event", name, fields);
}

bool Analytics::recorded(std::string_view name) const {
    for (const AnalyticsEntry& e : entries_)
        if (e.name == name)
            return true;
    return false;
}

bool Analytics::record(std::string_view kind, std::string_view name,
                       const std::vector<std::pair<std::string, std::string>>& fields) {
    try {
        AnalyticsEntry e{utcNow(), std::string(kind), std::string(name), fields};
        engine::Value fieldRecord = engine::Value::record();
        for (const auto& [k, v] : fields)
            fieldRecord.set(k, v);
        const engine::Value line = engine::Value::record(
            {{"time", e.time}, {"kind", e.kind}, {"name", e.name}, {"fields", std::move(fieldRecord)}});
        // The entry is moved only after the line has been built from it, and before the append, so
        // a failed write still leaves it for recorded to find.
        entries_.push_back(std::move(e));
        // Names come from content and code; bytes that are not UTF-8 are replaced, not fatal.
        return engine::JsonLinesFile(filePath(), "analytics").append(line);
    } catch (const std::exception& ex) {
        engine::Log::warning(std::string("analytics: could not record \"") + std::string(name) +
                             "\": " + ex.what());
    } catch (...) {
        engine::Log::warning(std::string("analytics: could not record \"") + std::string(name) + "\"");
    }
    return false;
}

} // namespace game
