// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QStringList>

class Calibration;

// Why a calibration would be silently wrong for what it is applied to, one sentence each for
// the user; empty when it fits. The standards are paired by point index and a sweep point is
// corrected with the terms of the nearest calibration point, so two things go wrong unseen:
// standards swept over different frequencies (checked for the one-port sets, and for the
// two-port sets when they are complete), and sweep points outside the calibrated range.
// Only a one-port valid calibration is checked; `sweep` may be empty.
QStringList calibration_fit_problems(const Calibration &calibration, const DatapointList &sweep);
