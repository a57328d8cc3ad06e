#include "engine/core/application.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {

static ApplicationState& app() { return Engine::current().application(); }

int Application::targetFrameRate() { return app().targetFrameRate; }
void Application::setTargetFrameRate(int fps) { app().targetFrameRate = fps; }
int Application::sleepTimeout() { return app().sleepTimeout; }
void Application::setSleepTimeout(int value) { app().sleepTimeout = value; }
std::string Application::persistentDataPath() { return Engine::current().paths().dataDir; }
void Application::quit() { Engine::current().requestQuit(); }
bool Application::isHeadless() { return Engine::current().config().headless; }

bool Application::openURL(const std::string& url) {
    // Addresses come from content and settings; only web pages over https are opened, and
    // never anything a shell could read as options or commands.
    const bool https = url.rfind("https://", 0) == 0 && url.size() > 8 &&
                       url.find_first_of(" \t\r\n\"'`$\\;|&<>") == std::string::npos;
    if (!https) {
        Log::warning("refused to open the address \"" + url + "\": only https addresses are opened");
        return false;
    }
    auto& a = app();
    a.openedUrls.push_back(url);
    if (!a.openUrl) {
        Log::info("open address " + url);
        return true;
    }
    return a.openUrl(url);
}

} // namespace engine
