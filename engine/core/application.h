// Application-level settings and hooks: target frame rate, the screen sleep setting, the
// persistent data path, opening a web address, quitting.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

struct ApplicationState {
    int targetFrameRate = -1;
    int sleepTimeout = -2; // the platform's default; -1 means "never sleep"
    // Opens an address in the user's browser; the platform sets it, tests may replace it.
    std::function<bool(const std::string&)> openUrl;
    std::vector<std::string> openedUrls; // every address asked for, in order
};

class Application {
public:
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);
    static int sleepTimeout();
    static void setSleepTimeout(int value);
    static std::string persistentDataPath();
    // Only https addresses are opened; anything else is refused with a log line.
    static bool openURL(const std::string& url);
    static void quit();
    static bool isHeadless();
};

} // namespace engine
