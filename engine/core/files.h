// Reading and writing whole files. Every file the game writes goes through writeFileAtomic:
// a temporary file in the same directory, fsync, rename over the target, fsync of the
// directory. A crash or a full disk leaves either the old file or the new one, never half.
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

bool fileExists(const std::string& path);
bool removeFile(const std::string& path);
bool renameFile(const std::string& from, const std::string& to, std::string* error = nullptr);
bool copyFile(const std::string& from, const std::string& to, std::string* error = nullptr);

// Fault injection for tests: the next atomic writes fail after this many bytes of the
// temporary file (-1 turns it off).
void setWriteFaultAfterBytesForTesting(long long bytes);

} // namespace engine
