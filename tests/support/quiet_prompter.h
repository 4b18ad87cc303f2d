#pragma once
// The prompter a test owns: nothing is ever shown unasked (an alert without a queued answer is
// counted as unanswered and cancelled), and the sounds the alerts start are recorded rather
// than played.

#include <functional>
#include <string>
#include <vector>

#include "windowkit/alerts.h"

class QuietPrompter : public alerts::Prompter {
public:
    QuietPrompter()
        : alerts::Prompter([this](const std::string& alias) {
              sounds.push_back(alias);
              if (onSound)
                  onSound(alias);
          }) {
        SetUnattended(true);
    }

    // Each alert's sound, in turn.
    std::vector<std::string> sounds;
    // Told of each sound as it starts.
    std::function<void(const std::string& alias)> onSound;
};
