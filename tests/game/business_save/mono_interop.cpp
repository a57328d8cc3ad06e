// Finding the Mono tools, compiling the interop program and running it.
#include "tests/game/business_save/mono_interop.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace karvossa_test {
namespace {

// Wraps text for the shell, where nothing is special between single quotes except the quote
// itself. That one closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Standard error is kept apart unless asked for, so that warnings never mix into a dump.
MonoInterop::Run runCommand(const std::string& command, bool withErrors) {
    MonoInterop::Run result;
    FILE* pipe = popen((command + (withErrors ? " 2>&1" : "")).c_str(), "r");
    if (!pipe) {
        result.out = "could not start: " + command;
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t n;
    // Reads until the command closes its output, so a long dump cannot block the child on a full
    // pipe before pclose waits for it.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.out.append(buffer.data(), n);
    int status = pclose(pipe);
    // A command ended by a signal has no exit code and reports -1, the same value as one that
    // could not be started.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace

std::optional<std::filesystem::path> findOnPath(std::string_view tool) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        // With no colon left, substr takes all that remains. "/usr/bin:/bin" gives "/usr/bin",
        // then "/bin", after which rest is empty and the loop ends.
        std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        // The shell would read an empty entry as the current folder; here it is passed over.
        if (dir.empty())
            continue;
        std::filesystem::path candidate = std::filesystem::path(dir) / tool;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

MonoInterop& MonoInterop::instance() {
    static MonoInterop interop;
    return interop;
}

// Setup errors do not throw: each early return leaves its message in problem_, which is what makes
// ready() false.
MonoInterop::MonoInterop() {
    auto mcs = findOnPath("mcs");
    auto mono = findOnPath("mono");
    if (!mcs || !mono) {
        problem_ = "Mono is not installed (mcs or mono missing from PATH); scripts/install-deps.sh installs "
                   "mono-mcs and mono-runtime";
        return;
    }
    mono_ = *mono;
    std::error_code ec;
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    dir_ = std::filesystem::temp_directory_path(ec) / ("karvossa-interop-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        problem_ = "cannot create " + dir_.string() + ": " + ec.message();
        return;
    }
    const std::string source = KARVOSSA_SOURCE_DIR "/tests/game/business_save/save_interop.cs";
    // The output name is the library name: the classes must live in Assembly-CSharp.
    Run built = runCommand(quoted(mcs->string()) + " -nologo -optimize+ -out:" +
                               quoted((dir_ / "Assembly-CSharp.exe").string()) + " " + quoted(source),
                           true);
    // The compiler's errors were merged into the output, so the message carries them to whoever
    // reads problem().
    if (built.exitCode != 0)
        problem_ = "mcs failed on " + source + ":\n" + built.out;
}

MonoInterop::~MonoInterop() {
    std::error_code ec;
    // The path stays empty when the tools were not found, and then there is nothing to delete. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    if (!dir_.empty())
        std::filesystem::remove_all(dir_, ec);
}

MonoInterop::Run MonoInterop::run(const std::vector<std::string>& args) const {
    std::string command = quoted(mono_.string()) + " " + quoted((dir_ / "Assembly-CSharp.exe").string());
    for (const std::string& a : args)
        command += " " + quoted(a);
    return runCommand(command, false);
}

} // namespace karvossa_test
