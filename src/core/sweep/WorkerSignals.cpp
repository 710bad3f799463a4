// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweep/WorkerSignals.h"

// Registers the datapoint list type so that queued signals can carry it.
WorkerSignals::WorkerSignals() { qRegisterMetaType<DatapointList>(); }
