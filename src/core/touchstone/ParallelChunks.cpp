// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/touchstone/ParallelChunks.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// Picks a chunk count from the text size and runs that many calls at once, one of them on the
// calling thread. A forced count, when not 0, overrides the size rule.
std::atomic<size_t> forced{0};
}

size_t ParallelChunks::chunksFor(size_t bytes) {
    if (const size_t f = forced.load(std::memory_order_relaxed))
        return f;
    if (bytes < kMinBytes)
        return 1;
    const size_t cores = std::max<size_t>(1, std::thread::hardware_concurrency());
    // With 8 cores, 3.5 MiB gives min(8, 8, 3) = 3 chunks.
    return std::max<size_t>(1, std::min({cores, kMaxThreads, bytes / kBytesPerThread}));
}

void ParallelChunks::forceChunks(size_t chunks) { forced.store(chunks, std::memory_order_relaxed); }

size_t ParallelChunks::forcedChunks() { return forced.load(std::memory_order_relaxed); }

void ParallelChunks::runErased(size_t count, void (*call)(void *, size_t), void *work) {
    std::vector<std::thread> threads;
    std::vector<size_t> here;
    threads.reserve(count);
    for (size_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back(call, work, i);
        } catch (const std::system_error &) {
            // Kept for later, so the threads that did start are still joined below.
            here.push_back(i);
        }
    }
    // Runs after the others have started, so it works alongside them.
    if (count > 0)
        call(work, 0);
    for (size_t i : here)
        call(work, i);
    for (std::thread &t : threads)
        t.join();
}
