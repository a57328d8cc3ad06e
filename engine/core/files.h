// Reading and writing whole files. Every file the game writes goes through writeFileAtomic:
// a temporary file in the same directory, fsync, rename over the target, fsync of the
// directory. A crash or a full disk leaves either the old file or the new one, never half;
// the temporary a crash leaves behind (".NAME.tmp-PID-XXXXXX") is removed at the next start
// (removeStaleTemporaries). A write that meets a full disk or the file-size limit fails with
// an error, like any other (once ignoreFileSizeLimitSignal has run, the limit is no signal).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

std::optional<std::string> readTextFile(const std::string& path);
std::optional<std::vector<std::uint8_t>> readBinaryFile(const std::string& path);

// Returns false and fills error (if given) when the file could not be written; the old
// file, if any, is then untouched.
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);
bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                     std::string* error = nullptr);

// A name of content or of a file a script names: folders separated by "/", no empty, "." or
// hidden segments (so no ".."), no absolute paths, letters, digits and "_-." only, so that
// the name never leaves the folder it is looked up in.
bool isSafeRelativeName(const std::string& name);

// Removes the temporaries of interrupted atomic writes in dir (not its subfolders): files of our
// naming pattern whose writing process is no longer running, and those of the older pattern
// without a process id. Returns how many were removed.
int removeStaleTemporaries(const std::string& dir);

// The signal a write past the file-size limit (ulimit -f) raises would end the game; ignored,
// such a write fails with EFBIG and is reported as a full disk is. Process-wide: the executable
// calls it once at start.
void ignoreFileSizeLimitSignal();

// Moves whatever is at path aside as PATH.bad; earlier ones shift to PATH.bad.1 and PATH.bad.2
// and an older one goes, so the last three are kept. aside receives the name it got.
bool moveAside(const std::string& path, std::string* aside = nullptr, std::string* error = nullptr);
// The same with a copy, leaving the file in place; nothing new is kept when the newest kept copy
// holds the same bytes.
bool keepCopyAside(const std::string& path, std::string* aside = nullptr, std::string* error = nullptr);

// Whether a regular file is at path (a folder of that name is not a file).
bool fileExists(const std::string& path);
bool removeFile(const std::string& path);
bool renameFile(const std::string& from, const std::string& to, std::string* error = nullptr);
bool copyFile(const std::string& from, const std::string& to, std::string* error = nullptr);

// Fault injection for tests: the next atomic writes fail after this many bytes of the
// temporary file (-1 turns it off).
void setWriteFaultAfterBytesForTesting(long long bytes);

} // namespace engine
