/*
 * Writes a record as one line at the end of a log file, first setting a full file aside under a
 * second name.
 */
#include "engine/core/json_lines.h"

#include "engine/core/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace engine {

bool JsonLinesFile::append(const Value& record) const {
    const std::string line = record.dump();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path_, ec);
    // The 1 is the newline: at a limit of 100 with 90 bytes held, a 9-byte record fits and a
    // 10-byte one rotates.
    if (!ec && size + line.size() + 1 > maxBytes_ && size > 0)
        std::filesystem::rename(path_, path_ + ".1", ec); // a failure only lets the file grow
    std::FILE* f = std::fopen(path_.c_str(), "a");
    if (!f) {
        Log::warning(who_ + ": cannot append to " + path_ + ": " + std::strerror(errno));
        return false;
    }
    const bool written = std::fputs(line.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
    // Buffered text may fail to reach the disk only here.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        Log::warning(who_ + ": cannot append to " + path_ + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace engine
