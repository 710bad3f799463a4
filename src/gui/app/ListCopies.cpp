// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/ListCopies.h"

std::shared_ptr<const DatapointList> ListCopies::copyOf(const DatapointList &from) {
    std::shared_ptr<DatapointList> next;
    // Held by this object alone: no chart, pop-out or window shows it any more.
    if (previous_ && previous_.use_count() == 1) {
        next = std::move(previous_);
        next->assign(from.begin(), from.end());
    } else {
        next = std::make_shared<DatapointList>(from);
    }
    previous_ = std::move(last_);
    last_ = next;
    return next;
}
