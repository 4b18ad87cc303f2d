#pragma once
// The devices as a test hands them in: a volume watcher the test fires itself, and an ejector
// that records the roots it was given and does what the test tells it, so that presence and
// eject are tested without root or real mounts.

#include <QObject>
#include <QTimer>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "devices/eject.h"
#include "devices/volume_watch.h"

// Calls back as the system's watches do (volume_watch.h): posted to the event loop, changes
// fired before the call runs coming as one.
class FakeVolumeWatcher : public devices::VolumeWatcher {
public:
    std::unique_ptr<devices::VolumeWatch> Watch(std::function<void()> changed) override {
        Entry entry;
        entry.changed = std::move(changed);
        watches_.push_back(std::move(entry));
        return std::make_unique<LiveWatch>(watches_, std::prev(watches_.end()));
    }

    // The mounted volumes changed: every live watch calls back from the event loop.
    void Fire() {
        for (auto entry = watches_.begin(); entry != watches_.end(); ++entry) {
            if (entry->pending)
                continue;
            entry->pending = true;
            // Dropped when that watch has ended meanwhile.
            QTimer::singleShot(0, &context_, [this, entry, alive = entry->alive] {
                if (!*alive)
                    return;
                entry->pending = false;
                ++calls_;
                entry->changed();
            });
        }
    }

    // The watches alive now.
    int watching() const { return static_cast<int>(watches_.size()); }
    // The calls made so far, to every watch that ever lived.
    int calls() const { return calls_; }

private:
    struct Entry {
        std::function<void()> changed;
        bool pending = false;
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    };
    using Entries = std::list<Entry>;

    class LiveWatch final : public devices::VolumeWatch {
    public:
        LiveWatch(Entries& watches, Entries::iterator entry) : watches_(watches), entry_(entry) {}
        ~LiveWatch() override {
            *entry_->alive = false;
            watches_.erase(entry_);
        }

    private:
        Entries& watches_;
        Entries::iterator entry_;
    };

    Entries watches_;
    int calls_ = 0;
    // Ends the posted calls with the watcher.
    QObject context_;
};

// Records each root it is asked to eject; what the eject does is the test's (by default it
// succeeds and changes nothing).
class FakeEjector : public devices::Ejector {
public:
    void Eject(const std::string& root) override {
        roots.push_back(root);
        if (onEject)
            onEject(root);
    }

    std::vector<std::string> roots;
    // Runs in place of the eject: throw devices::EjectError to fail it.
    std::function<void(const std::string& root)> onEject;
};
