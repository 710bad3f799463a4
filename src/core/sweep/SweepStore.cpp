// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweep/SweepStore.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <thread>

// Both lists of one publication. Free for the next one once no snapshot holds it: every
// published snapshot counts as one holder until its last copy goes.
struct SweepStore::Buffer {
    DatapointList s11, s21;
    std::atomic<int> holders{0};
    // Snapshots handed to readers by snapshot() and still held: while there are none, the
    // store's own and the worker's publications alone see the lists, and a hand-over may
    // write them in place.
    std::atomic<int> readers{0};
    quint64 serial = 0; // the publication the lists equal; 0 for none
    quint64 generation = 0;
};

namespace {

// A pool this big lets the store, the shown snapshot of a window and a third buffer being
// written all coexist; more held buffers are let go (they live on with their holders).
constexpr size_t kPoolSize = 3;
// How long a hand-over waits at most for a buffer to come free (see awaitFreeBuffer).
constexpr int kFreeBufferPolls = 100;
constexpr std::chrono::microseconds kFreeBufferPoll{200};

void copyRange(DatapointList &to, const DatapointList &from, const SweepChange &change) {
    const size_t n = from.size();
    to.resize(n);
    std::copy(from.begin() + long(change.beginIn(n)), from.begin() + long(change.endIn(n)),
              to.begin() + long(change.beginIn(n)));
}

} // namespace

SweepStore::SweepStore() {
    current_ = std::make_shared<Buffer>();
    publish(current_, Kind::NewMeasurement, SweepChange::all());
}

SweepStore::~SweepStore() = default;

const DatapointList &SweepStore::currentS11() const { return current_->s11; }
const DatapointList &SweepStore::currentS21() const { return current_->s21; }

SweepSnapshotPtr SweepStore::snapshot() const {
    std::lock_guard<std::mutex> lock(snapshotLock_);
    Buffer *buffer = snapshotBuffer_;
    buffer->readers.fetch_add(1, std::memory_order_relaxed);
    // The reader's own hold: the release orders its reads before a hand-over that sees no
    // reader left and writes in place. The publication it keeps keeps the buffer.
    std::shared_ptr<Buffer> hold(buffer, [publication = snapshot_](Buffer *b) {
        b->readers.fetch_sub(1, std::memory_order_release);
    });
    auto out = std::make_shared<SweepSnapshot>();
    out->s11 = std::shared_ptr<const DatapointList>(hold, &buffer->s11);
    out->s21 = std::shared_ptr<const DatapointList>(hold, &buffer->s21);
    out->generation = snapshot_->generation;
    out->serial = snapshot_->serial;
    return out;
}

SweepSnapshotPtr SweepStore::handOverInPlace(const std::function<SweepChange(Buffer &)> &write) {
    SweepSnapshotPtr next, replaced;
    {
        std::lock_guard<std::mutex> lock(snapshotLock_);
        // Acquire: pairs with the release of the last reader, so its reads are over.
        if (current_->readers.load(std::memory_order_acquire) != 0)
            return nullptr;
        const SweepChange change = write(*current_);
        next = makePublication(current_, Kind::SameMeasurement, change);
        replaced = snapshot_;
        snapshot_ = next;
        snapshotBuffer_ = current_.get();
    }
    // The snapshot replaced goes here, outside the lock.
    replaced.reset();
    return next;
}

SweepChange SweepStore::changeBetween(const SweepSnapshot &older,
                                      const SweepSnapshot &newer) const {
    if (older.generation != newer.generation || older.serial > newer.serial)
        return SweepChange::all();
    if (older.serial == newer.serial)
        return SweepChange::none();
    std::lock_guard<std::mutex> lock(changeLock_);
    if (changes_.empty() || changes_.front().serial > older.serial + 1 ||
        changes_.back().serial < newer.serial)
        return SweepChange::all();
    SweepChange out = SweepChange::none();
    const size_t first = size_t(older.serial + 1 - changes_.front().serial);
    for (size_t i = first; i < changes_.size() && changes_[i].serial <= newer.serial; ++i)
        out = out.merged(changes_[i].change);
    return out;
}

QString SweepStore::sweepSource() const {
    std::lock_guard<std::mutex> lock(textLock_);
    return sweepSource_;
}

void SweepStore::setSweepSource(const QString &source) {
    std::lock_guard<std::mutex> lock(textLock_);
    sweepSource_ = source;
}

QString SweepStore::sweepTitle() const {
    std::lock_guard<std::mutex> lock(textLock_);
    return sweepTitle_;
}

void SweepStore::setSweepTitle(const QString &title) {
    std::lock_guard<std::mutex> lock(textLock_);
    sweepTitle_ = title;
}

void SweepStore::saveData(const DatapointList &s11, const DatapointList &s21,
                          const QString &source) {
    // Copied before anything changes: when memory runs out the data held stays whole.
    saveData(DatapointList(s11), DatapointList(s21), source);
}

void SweepStore::saveData(DatapointList &&s11, DatapointList &&s21, const QString &source) {
    auto buffer = std::make_shared<Buffer>();
    buffer->s11 = std::move(s11);
    buffer->s21 = std::move(s21);
    const bool sameSource = !source.isEmpty() && source == sweepSource();
    {
        std::lock_guard<std::mutex> lock(dataLock);
        if (beforeOwnLists_)
            beforeOwnLists_();
        sweepOwned_ = false;
        // Buffers sized for a sweep are let go with it once their holders are done.
        pool_.clear();
        publish(buffer, sameSource ? Kind::SameMeasurement : Kind::NewMeasurement,
                SweepChange::all());
    }
    stampSource(source);
}

SweepSnapshotPtr SweepStore::saveSweep(DatapointList s11, DatapointList s21) {
    auto buffer = std::make_shared<Buffer>();
    buffer->s11 = std::move(s11);
    buffer->s21 = std::move(s21);
    SweepSnapshotPtr out;
    {
        std::lock_guard<std::mutex> lock(dataLock);
        sweepOwned_ = true;
        pool_.clear();
        out = publish(buffer, Kind::NewMeasurement, SweepChange::all());
    }
    stampSource({});
    return out;
}

void SweepStore::recorrect(const std::function<std::pair<DatapointList, DatapointList>()> &lists) {
    {
        std::lock_guard<std::mutex> lock(dataLock);
        if (beforeOwnLists_)
            beforeOwnLists_();
        auto made = lists();
        if (made.first.empty() && made.second.empty())
            return;
        auto buffer = std::make_shared<Buffer>();
        buffer->s11 = std::move(made.first);
        buffer->s21 = std::move(made.second);
        buffer->s11.reserve(std::max(reserve_, buffer->s11.size()));
        buffer->s21.reserve(std::max(reserve_, buffer->s21.size()));
        pool_.clear();
        publish(buffer, Kind::SameMeasurement, SweepChange::all());
    }
    stampSource(sweepSource());
}

void SweepStore::setBeforeOwnLists(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(dataLock);
    beforeOwnLists_ = std::move(hook);
}

void SweepStore::reserveSweep(size_t points) {
    std::lock_guard<std::mutex> lock(dataLock);
    reserve_ = points;
}

SweepSnapshotPtr SweepStore::appendSweepData(bool first, const DatapointList &s11,
                                             const DatapointList &s21,
                                             const std::function<void()> &alongside) {
    if (!first)
        awaitFreeBuffer();
    SweepSnapshotPtr out;
    {
        std::lock_guard<std::mutex> lock(dataLock);
        if (alongside)
            alongside();
        if (!first && !sweepOwned_)
            return nullptr;
        const auto append = [&](Buffer &b) {
            const size_t from = b.s11.size();
            b.s11.insert(b.s11.end(), s11.begin(), s11.end());
            b.s21.insert(b.s21.end(), s21.begin(), s21.end());
            return SweepChange::range(from, std::max(b.s11.size(), b.s21.size()));
        };
        if (!first)
            out = handOverInPlace(append);
        if (!out) {
            std::shared_ptr<Buffer> buffer = writableBuffer(!first);
            if (first) {
                buffer->s11.reserve(std::max(reserve_, s11.size()));
                buffer->s21.reserve(std::max(reserve_, s21.size()));
                buffer->s11.assign(s11.begin(), s11.end());
                buffer->s21.assign(s21.begin(), s21.end());
                sweepOwned_ = true;
                out = publish(buffer, Kind::NewMeasurement, SweepChange::all());
            } else {
                out = publish(buffer, Kind::SameMeasurement, append(*buffer));
            }
        }
    }
    stampSource({});
    return out;
}

SweepSnapshotPtr SweepStore::updateSweepData(size_t offset, const DatapointList &s11,
                                             const DatapointList &s21,
                                             const std::function<void()> &alongside) {
    awaitFreeBuffer();
    SweepSnapshotPtr out;
    {
        std::lock_guard<std::mutex> lock(dataLock);
        if (alongside)
            alongside();
        if (!sweepOwned_ || offset + s11.size() > current_->s11.size() ||
            offset + s21.size() > current_->s21.size())
            return nullptr;
        const auto replace = [&](Buffer &b) {
            std::copy(s11.begin(), s11.end(), b.s11.begin() + long(offset));
            std::copy(s21.begin(), s21.end(), b.s21.begin() + long(offset));
            return SweepChange::range(offset, offset + std::max(s11.size(), s21.size()));
        };
        out = handOverInPlace(replace);
        if (!out) {
            std::shared_ptr<Buffer> buffer = writableBuffer(true);
            out = publish(buffer, Kind::SameMeasurement, replace(*buffer));
        }
    }
    stampSource({});
    return out;
}

std::shared_ptr<SweepStore::Buffer> SweepStore::writableBuffer(bool keepLists) {
    std::shared_ptr<Buffer> buffer;
    // Of the free buffers, the one nearest the current lists: its catch-up copies least (a
    // buffer of an earlier measurement would copy them whole).
    const auto nearer = [this](const Buffer &a, const Buffer &b) {
        const bool aSame = a.generation == current_->generation;
        const bool bSame = b.generation == current_->generation;
        return aSame != bSame ? aSame : a.serial > b.serial;
    };
    for (const std::shared_ptr<Buffer> &b : pool_)
        // Acquire: pairs with the release of the last holder, so its reads are over.
        if (b != current_ && b->holders.load(std::memory_order_acquire) == 0 &&
            (!buffer || nearer(*b, *buffer)))
            buffer = b;
    if (!buffer) {
        // Every pooled buffer is held: the oldest held one leaves the pool when it is full (it
        // lives on with its holders).
        if (pool_.size() >= kPoolSize) {
            auto old =
                std::find_if(pool_.begin(), pool_.end(),
                             [this](const std::shared_ptr<Buffer> &b) { return b != current_; });
            if (old != pool_.end())
                pool_.erase(old);
        }
        if (std::find(pool_.begin(), pool_.end(), current_) == pool_.end())
            pool_.push_back(current_);
        buffer = std::make_shared<Buffer>();
        pool_.push_back(buffer);
    }
    // One free buffer is all a hand-over needs: others made while readers lagged go.
    pool_.erase(std::remove_if(pool_.begin(), pool_.end(),
                               [&](const std::shared_ptr<Buffer> &b) {
                                   return b != current_ && b != buffer &&
                                          b->holders.load(std::memory_order_acquire) == 0;
                               }),
                pool_.end());
    if (keepLists) {
        catchUp(*buffer);
    } else {
        buffer->s11.clear();
        buffer->s21.clear();
    }
    return buffer;
}

void SweepStore::awaitFreeBuffer() {
    // A reader in the middle of taking the next snapshot holds two for a moment: a hand-over
    // then waits a little for one to come free rather than making a third copy of the sweep.
    for (int i = 0; i < kFreeBufferPolls; ++i) {
        {
            std::lock_guard<std::mutex> lock(dataLock);
            if (!sweepOwned_ || pool_.size() < 2 ||
                current_->readers.load(std::memory_order_acquire) == 0)
                return;
            for (const std::shared_ptr<Buffer> &b : pool_)
                if (b != current_ && b->holders.load(std::memory_order_acquire) == 0)
                    return;
        }
        std::this_thread::sleep_for(kFreeBufferPoll);
    }
}

void SweepStore::catchUp(Buffer &buffer) const {
    const Buffer &cur = *current_;
    const SweepSnapshot at{nullptr, nullptr, buffer.generation, buffer.serial};
    const SweepSnapshot now{nullptr, nullptr, cur.generation, cur.serial};
    const SweepChange missed = buffer.serial == 0 ? SweepChange::all() : changeBetween(at, now);
    if (missed.whole()) {
        buffer.s11.reserve(std::max(reserve_, cur.s11.size()));
        buffer.s21.reserve(std::max(reserve_, cur.s21.size()));
        buffer.s11.assign(cur.s11.begin(), cur.s11.end());
        buffer.s21.assign(cur.s21.begin(), cur.s21.end());
    } else {
        copyRange(buffer.s11, cur.s11, missed);
        copyRange(buffer.s21, cur.s21, missed);
    }
    buffer.serial = cur.serial;
    buffer.generation = cur.generation;
}

SweepSnapshotPtr SweepStore::makePublication(const std::shared_ptr<Buffer> &buffer, Kind kind,
                                             const SweepChange &change) {
    ++serial_;
    if (kind == Kind::NewMeasurement)
        ++dataGeneration_;
    buffer->serial = serial_;
    buffer->generation = dataGeneration_;
    {
        std::lock_guard<std::mutex> lock(changeLock_);
        changes_.push_back({serial_, kind == Kind::NewMeasurement ? SweepChange::all() : change});
        while (changes_.size() > kRememberedChanges)
            changes_.pop_front();
    }
    buffer->holders.fetch_add(1, std::memory_order_relaxed);
    // One holder for all copies of this snapshot; the release orders their reads before a
    // writer that sees the count drop to zero reuses the buffer.
    std::shared_ptr<Buffer> hold(buffer.get(), [keep = buffer](Buffer *b) {
        b->holders.fetch_sub(1, std::memory_order_release);
    });
    auto next = std::make_shared<SweepSnapshot>();
    next->s11 = std::shared_ptr<const DatapointList>(hold, &buffer->s11);
    next->s21 = std::shared_ptr<const DatapointList>(hold, &buffer->s21);
    next->generation = buffer->generation;
    next->serial = serial_;
    current_ = buffer;
    return next;
}

SweepSnapshotPtr SweepStore::publish(const std::shared_ptr<Buffer> &buffer, Kind kind,
                                     const SweepChange &change) {
    const SweepSnapshotPtr next = makePublication(buffer, kind, change);
    SweepSnapshotPtr out = next;
    {
        std::lock_guard<std::mutex> lock(snapshotLock_);
        snapshot_.swap(out);
        snapshotBuffer_ = buffer.get();
    }
    // The snapshot replaced goes here, outside the lock.
    out.reset();
    return next;
}

void SweepStore::stampSource(const QString &source) {
    if (!source.isEmpty()) {
        setSweepSource(source);
        return;
    }
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString title = sweepTitle();
    setSweepSource(title.isEmpty() ? stamp : title + QLatin1Char(' ') + stamp);
}
