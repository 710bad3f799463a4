// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/SweepSummary.h"

void SweepSummary::update(const DatapointList &s11, const DatapointList &s21,
                          const SweepChange &change) {
    (void)change;
    s11_ = s11_summary(s11);
    s21_ = s21_summary(s21);
}
