// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <functional>

// One list of the current sweep snapshot, read in place while the caller holds the store's
// dataLock: no hand-over can publish meanwhile, so the list stays what it is. Readers that do
// not want to hold the lock take the snapshot instead.
class LockedList {
public:
    explicit LockedList(std::function<const DatapointList &()> list)
        : list_(std::move(list)) {}
    LockedList(const LockedList &) = delete;
    LockedList &operator=(const LockedList &) = delete;

    const DatapointList &get() const { return list_(); }
    operator const DatapointList &() const { return get(); }
    size_t size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    const Datapoint &front() const { return get().front(); }
    const Datapoint &back() const { return get().back(); }
    const Datapoint &operator[](size_t i) const { return get()[i]; }
    DatapointList::const_iterator begin() const { return get().begin(); }
    DatapointList::const_iterator end() const { return get().end(); }

    friend bool operator==(const LockedList &a, const DatapointList &b) { return a.get() == b; }
    friend bool operator==(const DatapointList &a, const LockedList &b) { return a == b.get(); }
    friend bool operator==(const LockedList &a, const LockedList &b) { return a.get() == b.get(); }
    friend bool operator!=(const LockedList &a, const DatapointList &b) { return !(a == b); }
    friend bool operator!=(const DatapointList &a, const LockedList &b) { return !(a == b); }

private:
    std::function<const DatapointList &()> list_;
};
