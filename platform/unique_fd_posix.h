#pragma once
// A file descriptor that closes itself: every path out of a function that opened one closes
// it, whatever that path is. POSIX only; header-only, so that the rooms that may use the
// platform (desktop/, devices/) need not link it.

#include <unistd.h>

#include <utility>

namespace platform::posix {

class UniqueFd {
public:
    UniqueFd() = default;
    // Takes fd over; a negative one (a failed open) holds nothing.
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            Reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Hands the descriptor on; this holds nothing from then on.
    int Release() { return std::exchange(fd_, -1); }
    // Closes what it holds (the error, if any, is lost: call ::close on a Release()d one to
    // learn it) and takes fd over.
    void Reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

} // namespace platform::posix
