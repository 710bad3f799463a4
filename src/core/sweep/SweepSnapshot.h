// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QtGlobal>

#include <memory>

// One published state of the shown sweep. Never changes once published: a reader keeps the one
// it took for as long as it likes while the sweep goes on.
struct SweepSnapshot {
    std::shared_ptr<const DatapointList> s11; // never null
    std::shared_ptr<const DatapointList> s21; // never null
    quint64 generation = 0;                   // which measurement (see SweepStore::dataGeneration)
    quint64 serial = 0;                       // grows with every publication
};

using SweepSnapshotPtr = std::shared_ptr<const SweepSnapshot>;
