// The analytics facade: screen views and events, kept for the run and appended as JSON lines
// ({"time": ..., "kind": "screen" or "event", "name": ..., "fields": {...}}) to
// analytics.jsonl in the data directory. Nothing here throws into game code: a failure is
// one log line and a false result, and the entry is still kept for the run.
#pragma once

#include "engine/core/engine.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

struct AnalyticsEntry {
    std::string time; // UTC, ISO 8601
    std::string kind; // "screen" or "event"
    std::string name;
    std::vector<std::pair<std::string, std::string>> fields;
};

class Analytics final : public engine::Subsystem {
public:
    explicit Analytics(engine::Engine& engine);
    // The running engine's facade.
    static Analytics& instance();

    bool screenView(std::string_view name);
    bool event(std::string_view name, const std::vector<std::pair<std::string, std::string>>& fields = {});

    // A screen view or event of that name was recorded in this run.
    bool recorded(std::string_view name) const;
    const std::vector<AnalyticsEntry>& entries() const { return entries_; }
    std::string filePath() const;

private:
    bool record(std::string_view kind, std::string_view name,
                const std::vector<std::pair<std::string, std::string>>& fields);
    engine::Engine& engine_;
    std::vector<AnalyticsEntry> entries_;
};

std::string utcNow();

} // namespace game
