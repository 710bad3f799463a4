// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/touchstone/TextSource.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

// Serves byte ranges of a text from memory or from an open file. Reads in memory return a view of
// the text itself; file reads fill the caller's buffer and note a short result in atomic members.
TextSource::TextSource(std::string_view text)
    : text_(text)
    , size_(text.size()) {}

TextSource::TextSource(int fd, size_t size)
    : fd_(fd)
    , size_(size) {}

std::string_view TextSource::read(size_t at, size_t n, char *into) const {
    if (at >= size_)
        return {};
    n = std::min(n, size_ - at);
    if (inMemory())
        return text_.substr(at, n);
    size_t got = 0;
    while (got < n) {
        // pread takes its own offset and leaves the file position alone, so threads sharing the
        // descriptor do not disturb each other.
        const ssize_t r = ::pread(fd_, into + got, n - got, off_t(at + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            if (r < 0)
                error_.store(errno, std::memory_order_relaxed);
            cutShort_.store(true, std::memory_order_relaxed);
            break;
        }
        got += size_t(r);
    }
    return std::string_view(into, got);
}
