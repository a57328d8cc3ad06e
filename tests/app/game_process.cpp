/*
 * Forks a child, points its stdout and stderr at one pipe and executes the game there, so both
 * streams arrive in the order written. A reader thread drains the pipe while the calling thread
 * waits for the child, since a child facing a full pipe would block and never exit. The two
 * threads share the collected output under a mutex. An exec that fails shows up as status 127.
 */
#include "tests/app/game_process.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace apptest {

GameRun runGame(const std::vector<std::string>& args, const RunOptions& options) {
    GameRun run;
    int out[2];
    if (::pipe(out) != 0)
        return run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        if (options.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<std::string> all;
        if (options.viaVirtualDisplay)
            all = {"xvfb-run", "-a"};
        all.push_back(KARVOSSA_EXE);
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers are taken only once the list is complete: a later insertion could move the
        // strings and leave them dangling.
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::mutex guard;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
            const std::lock_guard<std::mutex> lock(guard);
            run.output.append(buffer, static_cast<std::size_t>(n));
        }
    });
    int status = 0;
    if (options.killAfterSeconds >= 0) {
        using Clock = std::chrono::steady_clock;
        // Fractional seconds become whole clock ticks, so the sum fits the clock's own time point.
        const auto delay = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(options.killAfterSeconds));
        std::optional<Clock::time_point> until;
        if (options.killCountsFrom.empty())
            until = Clock::now() + delay;
        // Polls about once a millisecond. Until the awaited text appears there is no deadline, so
        // a child that never prints it runs to its own end.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (!until) {
                const std::lock_guard<std::mutex> lock(guard);
                if (run.output.find(options.killCountsFrom) != std::string::npos)
                    until = Clock::now() + delay;
            }
            if (until && Clock::now() >= *until) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else {
        ::waitpid(pid, &status, 0);
    }
    // End of file comes once every write end is closed; after the join the output needs no lock.
    reader.join();
    ::close(out[0]);
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    return run;
}

// Looks at this folder only, not below it: ".a.tmp1" counts, "a.tmp1" does not.
std::vector<std::string> temporariesIn(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.front() == '.' && name.find(".tmp") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

} // namespace apptest
