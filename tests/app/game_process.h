// Runs the karvossa executable as a child process for the whole-game checks: its output
// (stdout and stderr together) captured through a pipe, an optional file-size limit, and an
// optional SIGKILL after a wall-clock delay, as a crash or a power cut would end it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace apptest {

struct GameRun {
    int status = -1;   // the exit status, when it exited
    int signal = 0;    // the signal that ended it, when one did
    std::string output;
    bool killed() const { return signal != 0; }
};

struct RunOptions {
    long long fileSizeLimit = -1; // bytes, as ulimit -f sets it; -1 for none
    double killAfterSeconds = -1; // SIGKILL after this long, when it still runs
    std::string killCountsFrom;   // the delay counts from the first output holding this text
    bool viaVirtualDisplay = false; // a windowed run under xvfb-run

    RunOptions& limitFileSize(long long bytes) {
        fileSizeLimit = bytes;
        return *this;
    }
    RunOptions& killAfter(double seconds, std::string countingFrom = {}) {
        killAfterSeconds = seconds;
        killCountsFrom = std::move(countingFrom);
        return *this;
    }
    RunOptions& underVirtualDisplay() {
        viaVirtualDisplay = true;
        return *this;
    }
};

GameRun runGame(const std::vector<std::string>& args, const RunOptions& options = {});

// The temporaries of interrupted writes in a folder (".NAME.tmp...").
std::vector<std::string> temporariesIn(const std::string& dir);

} // namespace apptest
