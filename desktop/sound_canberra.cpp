// System sounds through libcanberra and the freedesktop sound theme. The Windows event
// aliases are mapped to the theme's nearest events.

#include "desktop/desktop.h"

#include <canberra.h>

#include <string_view>

namespace desktop {
namespace {

const char* ThemeEvent(std::string_view alias) {
    struct Pair {
        std::string_view alias;
        const char* event;
    };
    static constexpr Pair kEvents[] = {
        {"SystemExclamation", "dialog-warning"},
        {"SystemHand", "dialog-error"},
        {"SystemAsterisk", "dialog-information"},
        {"SystemQuestion", "dialog-question"},
        {"SystemDefault", "bell"},
        {".Default", "bell"},
    };
    for (const Pair& pair : kEvents)
        if (pair.alias == alias)
            return pair.event;
    return nullptr;
}

// The context outlives each call: the sound plays on in libcanberra's own thread after
// PlaySystemSound has returned, and ends with the context.
ca_context* SoundContext() {
    static ca_context* context = [] {
        ca_context* created = nullptr;
        if (ca_context_create(&created) != CA_SUCCESS)
            return static_cast<ca_context*>(nullptr);
        ca_context_change_props(created, CA_PROP_APPLICATION_NAME, "Kinfolio",
                                CA_PROP_APPLICATION_ID, "kinfolio", nullptr);
        return created;
    }();
    return context;
}

} // namespace

void PlaySystemSound(const std::string& alias) {
    const char* event = ThemeEvent(alias);
    if (!event)
        return;
    ca_context* context = SoundContext();
    if (!context)
        return;
    // No sound device or no sound in the theme: the error is of no concern to the caller.
    ca_context_play(context, 0, CA_PROP_EVENT_ID, event, nullptr);
}

} // namespace desktop
