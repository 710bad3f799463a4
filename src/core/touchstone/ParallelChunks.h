// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// How many threads the Touchstone reader and writers split a large file's work over, and the
// running of that work. Small files stay on one thread: starting threads costs more than
// parsing them.
class ParallelChunks {
public:
    // Work below this many bytes of text runs on one thread.
    static constexpr size_t kMinBytes = size_t(2) << 20;
    // Each further thread needs at least this much text to pay for itself.
    static constexpr size_t kBytesPerThread = size_t(1) << 20;
    static constexpr size_t kMaxThreads = 8;

    // Chunks for `bytes` of text: 1 for small work, else up to the cores (at most kMaxThreads).
    static size_t chunksFor(size_t bytes);
    // Tests compare the paths: a fixed chunk count for every size (0 restores the rule above).
    static void forceChunks(size_t chunks);
    static size_t forcedChunks();

    // Calls work(i) for i in [0, count), each on its own thread (0 on the calling thread);
    // returns when all are done. Where a thread cannot be started its work runs here.
    template <typename Work> static void run(size_t count, Work &work);

private:
    static void runErased(size_t count, void (*call)(void *, size_t), void *work);
};

template <typename Work> void ParallelChunks::run(size_t count, Work &work) {
    runErased(
        count, [](void *w, size_t i) { (*static_cast<Work *>(w))(i); }, &work);
}
