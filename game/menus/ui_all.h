// The main menu's buttons: play (through the loading screen), ads, rating, privacy policy,
// more games, sound on and off, quitting the game (an orderly shutdown that saves), and its
// screen view.
#pragma once

#include "engine/core/component.h"

#include <string>

namespace game {

class UiAll : public engine::Behaviour {
public:
    void start() override;
    void playBtn();
    void Ads();
    void RateUs();
    void PrivacyPolicy();
    void MoreGames();
    void VolumeOn();
    void VolumeOff();
    void GoogleAnalytic(std::string Msg);
    void Quit();
};

} // namespace game
