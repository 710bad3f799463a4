// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <memory>

// Immutable copies of a list, handed out one after another, where a copy that nothing holds
// any more lends its storage to the next: copying a million points then writes memory the
// program already has instead of fresh pages. GUI thread only.
class ListCopies {
public:
    // A copy of `from`; earlier copies stay as they are for whoever still holds them.
    std::shared_ptr<const DatapointList> copyOf(const DatapointList &from);

private:
    std::shared_ptr<DatapointList> last_;     // the latest copy
    std::shared_ptr<DatapointList> previous_; // the one before: free once its holders moved on
};
