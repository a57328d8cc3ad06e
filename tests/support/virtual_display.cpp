/*
 * Finds or starts an X display once per process. ensureDisplay first tries the current DISPLAY by
 * opening SDL video, then looks for Xvfb on PATH, spawns it and reads its display number from a
 * pipe. It points DISPLAY at that number and checks again. The verdict is cached, and g_server
 * holds the child's pid for stopServer.
 */
#include "tests/support/virtual_display.h"

#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace engine::testing {

namespace {

// Zero means no server is running. stopServer resets it, so the exit handler does nothing after a
// failed start has already stopped the child.
pid_t g_server = 0;

void stopServer() {
    if (g_server > 0) {
        kill(g_server, SIGTERM);
        int status = 0;
        waitpid(g_server, &status, 0);
        g_server = 0;
    }
}

bool displayWorks() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // Undoes the probe's own init, leaving the caller to start SDL video itself.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

std::string findXvfb() {
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The bound includes size() so an empty last entry is still searched: "/usr/bin:" has size 9,
    // the second pass starts at 9, and the empty name becomes "./Xvfb".
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

} // namespace

bool ensureDisplay(std::string& reason) {
    static bool tried = false;
    static bool ok = false;
    static std::string why;
    // Later calls repeat the first result, so a failed start is not retried and its wait is paid
    // once.
    if (tried) {
        reason = why;
        return ok;
    }
    tried = true;
    const char* display = std::getenv("DISPLAY");
    if (display && *display && displayWorks()) {
        ok = true;
        return true;
    }
    const std::string xvfb = findXvfb();
    if (xvfb.empty()) {
        why = "no X display and no Xvfb to start one (install xvfb)";
        reason = why;
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        why = std::string("cannot start Xvfb: ") + std::strerror(errno);
        reason = why;
        return false;
    }
    // The child inherits the write end under this same number, which is why it can be passed as an
    // argument.
    const std::string fd = std::to_string(fds[1]);
    // -noreset: an X server resets when its last client leaves, and a connection made during
    // that reset fails; the display check and each test's window come and go one after another.
    const char* argv[] = {xvfb.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                          "-nolisten",  "tcp",        "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Xvfb keeps neither our stdout nor stderr: a test runner waiting for their end must not
    // wait for a server left behind by a test that crashed.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc =
        posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end must close, or read would never report end of file when Xvfb dies
    // early and the loop would run to its deadline.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        // posix_spawn returns its error code, so the message uses rc and not errno.
        why = std::string("cannot start Xvfb: ") + std::strerror(rc);
        reason = why;
        return false;
    }
    g_server = pid;
    std::atexit(stopServer);
    // Xvfb writes the display number it took once it is ready for clients.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // Short 200 ms waits let the loop recheck the deadline; a timeout or an interrupted poll
        // simply tries again.
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        // The number may arrive in pieces, so reading goes on until the newline: "99\n" is trimmed
        // to "99" and DISPLAY becomes ":99".
        number.append(buf, static_cast<std::size_t>(n));
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    if (number.empty()) {
        stopServer();
        why = "Xvfb did not come up";
        reason = why;
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    ok = displayWorks();
    if (!ok) {
        why = "Xvfb started on :" + number + " but no window can be opened: " + SDL_GetError();
        reason = why;
    }
    return ok;
}

} // namespace engine::testing
