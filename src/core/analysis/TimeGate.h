// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/TimeDomain.h"
#include "core/rf/Datapoint.h"

#include <QString>

#include <optional>

// A time gate: the stretch of round-trip time (seconds) of a sweep's time-domain response to
// keep, and the shape that tapers it (1 at its centre, falling to its edges).
struct TimeGate {
    double startSeconds = 0.0;
    double stopSeconds = 0.0;
    TDWindow shape{TDWindowShape::Kaiser, 6.0};

    double centre() const { return 0.5 * (startSeconds + stopSeconds); }
    double span() const { return stopSeconds - startSeconds; }
    static TimeGate fromCentreSpan(double centreSeconds, double spanSeconds, TDWindow shape);
};

// Round-trip seconds of a one-way distance on a line of velocity factor `vf`, and back.
double td_time_of_distance(double metres, double vf);
double td_distance_of_time(double seconds, double vf);

// Reads "CENTRE,SPAN": one-way distances on a line of velocity factor `vf` ("1.2m,0.4m";
// m, cm or mm) or round-trip times ("8ns,2ns"; s, ms, us, ns or ps), both of one kind.
// Nothing, with the reason in `error`, for anything else.
std::optional<TimeGate> time_gate_parse(const QString &text, double vf, TDWindow shape,
                                        QString *error);

// Why the gate cannot be used on this sweep ("" when it can): a width that is not positive, a
// gate wider than the time range the sweep's step resolves (1 / step), one that lies wholly
// outside 0 .. that range, or numbers that are not finite.
QString time_gate_refusal(const TimeGate &gate, const DatapointList &sweep);

struct GatedResponse {
    DatapointList gated; // the sweep's frequencies, empty when refused
    QString error;       // the reason, naming its cause, when refused
};

// The sweep's frequency response with only what lies inside the gate kept. The sweep is
// windowed (Blackman), transformed, multiplied by the gate and transformed back; the result
// is divided by what the same steps make of a lone reflection at the gate's centre, so that
// the frequency window and the gate's own smearing cancel for what the gate is centred on
// (scikit-rf's time_gate divides by the frequency window alone). Refused, with the reason,
// for fewer than 8 points, values that are not finite, uneven steps or a gate that
// time_gate_refusal refuses.
GatedResponse time_gate_apply(const DatapointList &sweep, const TimeGate &gate);
