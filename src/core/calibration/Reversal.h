// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QString>

#include <optional>

class Calibration;

// All four scattering parameters of a two-port, from a forward sweep and a sweep with the
// device turned round (port 1 of the analyser on the device's port 2). Each list ascends in
// frequency like the sweeps.
struct FullTwoPort {
    DatapointList s11, s21, s12, s22;
};

// Corrects the two sweeps through the calibration's error terms (see ErrorTerms.h): the
// terms of the nearest calibration point, or interpolated between points. The raw sweeps
// pair up point by point and must share their frequencies; nothing (with `error`) when they
// do not, or when the calibration is not a computed two-port one. A calibration computed
// with the response S21 correction is recomputed with the enhanced one, which this needs.
// A point that cannot be corrected keeps its raw values.
std::optional<FullTwoPort>
combine_reversed(const Calibration &calibration, const DatapointList &forward11,
                 const DatapointList &forward21, const DatapointList &reverse11,
                 const DatapointList &reverse21, bool interpolate, QString *error);
