// Runs the .NET side of the save-file interop checks: finds `mcs` and `mono` on PATH, compiles
// save_interop.cs once per process into a temporary folder and runs it. Missing tools are a
// problem to report, never a reason to skip: the dependency script installs Mono.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karvossa_test {

std::optional<std::filesystem::path> findOnPath(std::string_view tool);

class MonoInterop {
public:
    // Compiles on first use; later calls return the same instance.
    static MonoInterop& instance();

    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    const std::filesystem::path& dir() const { return dir_; }

    struct Run {
        int exitCode = -1;
        std::string out;
    };
    Run run(const std::vector<std::string>& args) const;

    MonoInterop(const MonoInterop&) = delete;
    MonoInterop& operator=(const MonoInterop&) = delete;
    ~MonoInterop();

private:
    MonoInterop();
    std::filesystem::path dir_;
    std::filesystem::path mono_;
    std::string problem_;
};

} // namespace karvossa_test
