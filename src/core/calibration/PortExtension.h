// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QString>

#include <optional>

// Port extension: the reference plane of a port moved out past a length of line that the
// calibration did not include, applied to corrected data. The line's delay is taken out of the
// phase and its loss, given in dB at one frequency and growing with the square root of
// frequency (skin effect), out of the magnitude. S11 passes port 1's line twice; S21 passes
// port 1's and port 2's once each.
struct PortExtension {
    double delaySeconds = 0.0; // one way
    double lossDb = 0.0;       // one way, at lossFrequencyHz
    double lossFrequencyHz = 1e9;

    bool active() const { return delaySeconds != 0.0 || lossDb != 0.0; }
    // The one-way loss in dB at f.
    double lossAt(double freqHz) const;
    bool operator==(const PortExtension &o) const {
        return delaySeconds == o.delaySeconds && lossDb == o.lossDb &&
               lossFrequencyHz == o.lossFrequencyHz;
    }
};

struct PortExtensions {
    PortExtension port1, port2;
    bool active() const { return port1.active() || port2.active(); }
    bool operator==(const PortExtensions &o) const { return port1 == o.port1 && port2 == o.port2; }
};

// Seconds of a length of line (metres) of velocity factor `vf`.
double port_extension_delay_of_length(double metres, double vf);

// Why these settings cannot be used ("" when they can): a delay, loss or frequency that is not
// a finite number, a loss frequency that is not positive, a delay beyond 1 ms.
QString port_extension_refusal(const PortExtensions &extensions);

// Applies the extensions to corrected S11 and S21 lists in place.
void apply_port_extensions(const PortExtensions &extensions, DatapointList &s11,
                           DatapointList &s21);

// "Auto": the port-1 extension that flattens the phase of an open or a short measured at the
// new reference plane (the delay from a straight-line fit of the unwrapped phase) and takes
// its magnitude back to 1 (the loss from a fit of dB against the square root of frequency, at
// `lossFrequencyHz`). Nothing, with the reason in `error`, for fewer than 3 points, values
// that are not finite or zero, or a phase that turns by 0.9 of half a turn or more between two
// points (the delay is then ambiguous).
std::optional<PortExtension> port_extension_fit(const DatapointList &s11, double lossFrequencyHz,
                                                QString *error);

// "P1 123.4 ps 0.25 dB@1GHz, P2 50 ps": the active ports for the window title and the status;
// "" when none is active.
QString port_extension_text(const PortExtensions &extensions);
