// Append-only logs of records, one JSON object per line (the ads and analytics logs in the data
// directory). Each append opens, writes and closes the file, so a line is on disk when append
// returns and a crash loses at most the line being written. A log does not grow without bound:
// once a file holds maxBytes, it becomes PATH.1 (replacing the one before) and a new file starts. Nothing here throws: a file that
// cannot be written is one warning line ("analytics: cannot append to PATH: reason") and a
// false result. Text that is not UTF-8 is written with replacement characters.
#pragma once

#include "engine/core/value.h"

#include <cstdint>
#include <string>
#include <utility>

namespace engine {

class JsonLinesFile {
public:
    static constexpr std::uintmax_t kDefaultMaxBytes = 1u << 20;

    // who names the log in warnings ("analytics").
    JsonLinesFile(std::string path, std::string who, std::uintmax_t maxBytes = kDefaultMaxBytes)
        : path_(std::move(path)), who_(std::move(who)), maxBytes_(maxBytes) {}

    // Appends a record (or any value) as one line, keys in sorted order.
    bool append(const Value& record) const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string who_;
    std::uintmax_t maxBytes_;
};

} // namespace engine
