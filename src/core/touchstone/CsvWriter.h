// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Sweeps as comma-separated values for spreadsheets and scripts. One header row, then one row
// per point: frequency_hz, s11_re, s11_im, s11_db, s11_phase_deg, vswr, z_re_ohm, z_im_ohm, and
// s21_re, s21_im, s21_db, s21_phase_deg when S21 is given. Numbers are the shortest text that
// reads back to the same double, with '.' whatever the locale; infinities are "inf"/"-inf".
// dB is 20 log10 |S| (-inf for 0), phase is in -180..180 degrees, impedance against 50 ohm, and
// VSWR is inf for a reflection of magnitude 1 or more (total reflection has no finite ratio).

// The CSV text. S21 columns appear when `s21` holds at least as many points as `s11` (point i
// of both on row i); a shorter, non-empty `s21` is left out.
QByteArray csv_text(const DatapointList &s11, const DatapointList &s21 = {});

// The same text handed to `sink(data, size)` in blocks of whole rows, never held whole; false
// as soon as the sink fails.
bool csv_blocks(const DatapointList &s11, const DatapointList &s21,
                const std::function<bool(const char *, qint64)> &sink);
// The VSWR written for a reflection: the program's VSWR below magnitude 1, else inf.
double csv_vswr(const Datapoint &p);

// Replaces the file at `path` as a whole; false with `error` filled when `s11` is empty or the
// write failed (the previous file then stays as it was).
bool write_csv(const QString &path, const DatapointList &s11, const DatapointList &s21,
               QString *error = nullptr);
