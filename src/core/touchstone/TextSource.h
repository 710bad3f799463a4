// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

// The text a Touchstone read goes through: a string in memory, or an open file read a block at
// a time with pread. A file that another program cuts short or rewrites while it is read then
// gives a short read, which is noted, never a fault (as reading a mapping of it would be).
// Several threads may read one source at once.
class TextSource {
public:
    explicit TextSource(std::string_view text);
    // The file open as `fd` (not taken over), `size` bytes long when it was opened.
    TextSource(int fd, size_t size);

    size_t size() const { return size_; }
    // The bytes [at, at + n) (clipped to the size): a view into the text, or into `into` (room
    // for n bytes) for a file. Shorter than asked only when the file ended early or failed; the
    // source is then cut short.
    std::string_view read(size_t at, size_t n, char *into) const;
    bool inMemory() const { return fd_ < 0; }
    // A read came back short: the file changed while it was read, or reading it failed.
    bool cutShort() const { return cutShort_.load(std::memory_order_relaxed); }
    // errno of the failed read (0 when the file only ended early).
    int error() const { return error_.load(std::memory_order_relaxed); }

private:
    std::string_view text_;
    int fd_ = -1;
    size_t size_ = 0;
    mutable std::atomic<bool> cutShort_{false};
    mutable std::atomic<int> error_{0};
};
