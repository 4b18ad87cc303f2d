#pragma once
// Makes the calling thread obey file permission bits even when it runs as root, for tests of
// files that can't be read or written (header-only, Linux).

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Root ignores permission bits; dropping these capabilities makes this thread obey them.
class PermissionsObeyed {
public:
    PermissionsObeyed() {
        if (geteuid() != 0)
            return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        active_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~PermissionsObeyed() {
        if (active_)
            syscall(SYS_capset, &header_, saved_);
    }
    bool Works() const { return geteuid() != 0 || active_; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};
