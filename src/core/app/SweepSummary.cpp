// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/SweepSummary.h"

namespace {
// Keeps the summary texts up to date without scanning the whole sweep after each change. The lists
// are divided into blocks, and each block remembers the indexes of its winning points. update()
// has refresh() rescan the blocks a change touches, then compares the block winners by squared
// magnitude and formats the final ones.
double power(const Datapoint &p) { return p.re * p.re + p.im * p.im; }
} // namespace

template <typename Scan>
void SweepSummary::refresh(std::vector<Winners> &blocks, size_t &size, const DatapointList &list,
                           const SweepChange &change, Scan scan) {
    const size_t n = list.size();
    const size_t count = (n + kBlock - 1) / kBlock;
    size_t first = 0, last = count;
    // Remembered blocks are reused only if the change is partial, the list has not shrunk and the
    // block count fits the old size; otherwise every block is scanned.
    if (!change.whole() && n >= size && blocks.size() == (size + kBlock - 1) / kBlock) {
        // Points past the old end are new too.
        const size_t from = std::min(change.beginIn(n), size);
        // If blocks held 1000 points, growth from 2500 to 3200 with a change starting at 2600
        // would give from = 2500 and to = 3200, so blocks 2 and 3 are scanned.
        const size_t to = n > size ? n : change.endIn(n);
        first = from / kBlock;
        last = from < to ? (to + kBlock - 1) / kBlock : first;
    }
    blocks.resize(count);
    const Datapoint *base = list.data();
    for (size_t b = first; b < last && b < count; ++b) {
        const Datapoint *begin = base + b * kBlock;
        const Datapoint *end = base + std::min(n, (b + 1) * kBlock);
        blocks[b] = scan(begin, end);
        // The scan counts from the start of its block; adding that start gives an index into the
        // list. kNone must stay as it is, or it would pass for a real index.
        if (blocks[b].best != kNone)
            blocks[b].best += size_t(begin - base);
        if (blocks[b].most != kNone)
            blocks[b].most += size_t(begin - base);
    }
    size = n;
}

void SweepSummary::update(const DatapointList &s11, const DatapointList &s21,
                          const SweepChange &change) {
    if (change.empty() && s11.size() == s11Size_ && s21.size() == s21Size_)
        return;
    refresh(s11Blocks_, s11Size_, s11, change, [](const Datapoint *begin, const Datapoint *end) {
        const Datapoint *p = s11_best(begin, end);
        return Winners{p ? size_t(p - begin) : kNone, kNone};
    });
    // For S21, best holds the point of least gain and most that of greatest gain; S11 uses best
    // alone.
    refresh(s21Blocks_, s21Size_, s21, change, [](const Datapoint *begin, const Datapoint *end) {
        const S21Extremes e = s21_extremes(begin, end);
        return Winners{e.min ? size_t(e.min - begin) : kNone,
                       e.max ? size_t(e.max - begin) : kNone};
    });
    // Block by block in order, an equal later winner never displaces an earlier one.
    const Datapoint *best = nullptr;
    for (const Winners &w : s11Blocks_)
        if (w.best != kNone && (!best || power(s11[w.best]) < power(*best)))
            best = &s11[w.best];
    s11_ = s11_summary_of(best);
    const Datapoint *least = nullptr, *most = nullptr;
    for (const Winners &w : s21Blocks_) {
        if (w.best != kNone && (!least || power(s21[w.best]) < power(*least)))
            least = &s21[w.best];
        if (w.most != kNone && (!most || power(s21[w.most]) > power(*most)))
            most = &s21[w.most];
    }
    s21_ = s21_summary_of(least, most);
}
