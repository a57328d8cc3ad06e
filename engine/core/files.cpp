#include "engine/core/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;

namespace {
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
            if (errno == EINTR)
                continue;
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
    if (dir.empty())
        dir = ".";
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string tmpl = (dir / ("." + target.filename().string() + ".tmpXXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        setError(error, "cannot create temporary file in " + dir.string() + ": " + std::strerror(errno));
        return false;
    }
    const std::string tmpPath(name.data());
    bool ok = writeAll(fd, bytes.data(), bytes.size(), error);
    if (ok && ::fsync(fd) != 0) {
        setError(error, std::string("fsync failed: ") + std::strerror(errno));
        ok = false;
    }
    // mkstemp creates 0600; saved files get the usual permissions of a user file.
    ::fchmod(fd, 0644);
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

bool copyFile(const std::string& from, const std::string& to, std::string* error) {
    auto bytes = readTextFile(from);
    if (!bytes) {
        setError(error, "cannot read " + from);
        return false;
    }
    return writeFileAtomic(to, *bytes, error);
}

} // namespace engine
