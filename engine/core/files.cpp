/*
 * Loads whole files into memory, replaces files through a temporary that is renamed into place,
 * and keeps earlier files under numbered ".bad" names. The two copying functions read with
 * readTextFile and finish in writeFileAtomic, so a copy is held in memory and lands whole.
 * writeFileAtomic builds the temporary's name and temporaryWriter parses it for
 * removeStaleTemporaries, so the two must change together. The write-fault limit is the only
 * variable kept between calls.
 */
#include "engine/core/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;

namespace {
// Negative means off. The limit is compared with each write's own size and is not used up: at 10,
// a 10-byte file is written normally, while an 11-byte one stops after 10 bytes and fails.
long long g_faultAfter = -1;

void setError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

bool writeAll(int fd, const char* data, std::size_t size, std::string* error) {
    std::size_t limit = size;
    bool fault = false;
    if (g_faultAfter >= 0 && static_cast<unsigned long long>(g_faultAfter) < size) {
        limit = static_cast<std::size_t>(g_faultAfter);
        fault = true;
    }
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::write(fd, data + done, limit - done);
        if (n < 0) {
            // The signal came before any byte was taken, so the same range is tried again.
            if (errno == EINTR)
                continue;
            if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)
                setError(error, std::string("write failed: the disk is full or the file-size limit is reached (") +
                                    std::strerror(errno) + ")");
            else
                setError(error, std::string("write failed: ") + std::strerror(errno));
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (fault) {
        setError(error, "write failed: injected fault");
        return false;
    }
    return true;
}
} // namespace

void setWriteFaultAfterBytesForTesting(long long bytes) { g_faultAfter = bytes; }

std::optional<std::string> readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    // An empty file makes this insertion set failbit on ss, not on in, so the result is an empty
    // string rather than nullopt.
    ss << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return ss.str();
}

std::optional<std::vector<std::uint8_t>> readBinaryFile(const std::string& path) {
    auto text = readTextFile(path);
    if (!text)
        return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
    const fs::path target(path);
    fs::path dir = target.parent_path();
    // A bare file name has no parent part; "." keeps the temporary beside the target, since rename
    // cannot cross file systems.
    if (dir.empty())
        dir = ".";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The writer's process id in the name tells a stale temporary from one being written.
    std::string tmpl =
        (dir / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        setError(error, "cannot create temporary file in " + dir.string() + ": " + std::strerror(errno));
        return false;
    }
    const std::string tmpPath(name.data());
    bool ok = writeAll(fd, bytes.data(), bytes.size(), error);
    // The data must be on disk before the rename; otherwise a crash could leave the target's name
    // on contents that were never stored.
    if (ok && ::fsync(fd) != 0) {
        setError(error, std::string("fsync failed: ") + std::strerror(errno));
        ok = false;
    }
    // mkstemp creates 0600; saved files get the usual permissions of a user file.
    ::fchmod(fd, 0644);
    // close runs after a failed write too, to release the descriptor; the test of ok keeps the
    // first error's message.
    if (::close(fd) != 0 && ok) {
        setError(error, std::string("close failed: ") + std::strerror(errno));
        ok = false;
    }
    if (ok && ::rename(tmpPath.c_str(), path.c_str()) != 0) {
        setError(error, "cannot replace " + path + ": " + std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        ::unlink(tmpPath.c_str());
        return false;
    }
    // Syncing the directory makes the rename itself durable. The new file is already in place, so
    // a failure here does not change the result.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    return writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                           error);
}

bool isSafeRelativeName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.back() == '/')
        return false;
    std::size_t start = 0;
    for (;;) {
        const auto slash = name.find('/', start);
        const std::string_view seg = std::string_view(name).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start);
        // The leading-dot test covers hidden names, "." and ".." at once; the empty test catches
        // "a//b".
        if (seg.empty() || seg.front() == '.')
            return false;
        for (char ch : seg) {
            const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                            ch == '_' || ch == '-' || ch == '.';
            if (!ok)
                return false;
        }
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

namespace {

bool isTemporaryChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The process that wrote a temporary of ours, 0 for the older pattern without one, -1 when the
// name is not one of ours: ".NAME.tmp-PID-XXXXXX" or ".NAME.tmpXXXXXX".
long temporaryWriter(const std::string& name) {
    // The shortest match is ".a.tmpXXXXXX": 1 + 1 + 4 + 6 = 12 characters.
    if (name.size() < 12 || name.front() != '.')
        return -1;
    const std::string_view suffix = std::string_view(name).substr(name.size() - 6);
    if (!std::all_of(suffix.begin(), suffix.end(), isTemporaryChar))
        return -1;
    const std::string_view head = std::string_view(name).substr(0, name.size() - 6);
    if (head.size() > 5 && head.substr(head.size() - 4) == ".tmp")
        return 0;
    if (head.empty() || head.back() != '-')
        return -1;
    const std::size_t dash = head.rfind(".tmp-");
    if (dash == std::string_view::npos || dash == 0)
        return -1;
    // For ".save.tmp-412-", dash is 5 and the length 14, so this takes 14 - 5 - 6 = 3 characters
    // from index 10: "412". With no digits, as in ".x.tmp-", the count wraps round, but the start
    // is the end of head, so digits is empty and refused.
    const std::string_view digits = head.substr(dash + 5, head.size() - dash - 6);
    // Nine digits fit a 32-bit long, so stol cannot go out of range.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stol(std::string(digits));
}

// Signal 0 delivers nothing and only tests for the process. A permission error still means it
// exists, so only ESRCH counts as gone. pid must be above 0, because kill takes other values as
// groups of processes.
bool processIsRunning(long pid) {
    return pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::string asideName(const std::string& path, int generation) {
    return generation == 0 ? path + ".bad" : path + ".bad." + std::to_string(generation);
}

constexpr int kAsideKept = 3;

bool taken(const std::string& name) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(name, ec));
}

// Makes room for a new PATH.bad: the older ones move up a number and the oldest goes. Returns the
// name for the new one: PATH.bad, or a free higher number when the oldest could not go (a folder
// with something in it is never deleted).
std::string makeRoomAside(const std::string& path) {
    std::error_code ec;
    fs::remove(asideName(path, kAsideKept - 1), ec);
    // Works from the higher number down so each move frees the next slot: .bad.1 to .bad.2, then
    // .bad to .bad.1. A taken slot is skipped, because rename would replace a file there.
    for (int g = kAsideKept - 2; g >= 0; --g)
        if (taken(asideName(path, g)) && !taken(asideName(path, g + 1)))
            fs::rename(asideName(path, g), asideName(path, g + 1), ec);
    // Usually PATH.bad is free by now. If .bad.2 could not be removed and the two below it are
    // taken, nothing has moved and the search goes on from .bad.3.
    for (int g = 0; g < 100; ++g)
        if (!taken(asideName(path, g)))
            return asideName(path, g);
    return asideName(path, 100);
}

} // namespace

int removeStaleTemporaries(const std::string& dir) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const long pid = temporaryWriter(it->path().filename().string());
        std::error_code typeError;
        // Pid 0 skips the running test and is removed. A pid since reused by another process
        // counts as running, so that temporary stays.
        if (pid < 0 || !it->is_regular_file(typeError) || (pid > 0 && processIsRunning(pid)))
            continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError))
            ++removed;
    }
    return removed;
}

void ignoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

bool moveAside(const std::string& path, std::string* aside, std::string* error) {
    const std::string name = makeRoomAside(path);
    if (!renameFile(path, name, error))
        return false;
    if (aside)
        *aside = name;
    return true;
}

bool keepCopyAside(const std::string& path, std::string* aside, std::string* error) {
    auto bytes = readTextFile(path);
    if (!bytes) {
        setError(error, "cannot read " + path);
        return false;
    }
    // Only PATH.bad is compared, so a match with an older copy still makes a new one. If PATH.bad
    // cannot be read, the nullopt never equals bytes.
    if (fileExists(asideName(path, 0)) && readTextFile(asideName(path, 0)) == bytes) {
        if (aside)
            *aside = asideName(path, 0);
        return true;
    }
    const std::string name = makeRoomAside(path);
    // Set before the write, so the name is filled in even when the write fails; moveAside fills it
    // only on success.
    if (aside)
        *aside = name;
    return writeFileAtomic(name, *bytes, error);
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool removeFile(const std::string& path) {
    std::error_code ec;
    return fs::remove(path, ec);
}

bool renameFile(const std::string& from, const std::string& to, std::string* error) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        setError(error, "cannot rename " + from + " to " + to + ": " + ec.message());
        return false;
    }
    return true;
}

// The source is read in full before the target is touched. The copy gets writeFileAtomic's 0644,
// not the source's permissions.
bool copyFile(const std::string& from, const std::string& to, std::string* error) {
    auto bytes = readTextFile(from);
    if (!bytes) {
        setError(error, "cannot read " + from);
        return false;
    }
    return writeFileAtomic(to, *bytes, error);
}

} // namespace engine
