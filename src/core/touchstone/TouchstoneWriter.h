// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Writers of S1P and S2P files: header "# Hz S RI R 50", one line per frequency in whole Hz
// with real and imaginary parts in plain decimal text. A point whose frequency equals that of
// the point before it is left out. Lines end as text lines do on the platform.

// The text of an S1P file of `s11`.
QByteArray s1p_text(const DatapointList &s11);
// The text of an S2P file: point i of `s11` and of `s21` on one line, S12 and S22 as zero.
// `s21` must hold at least as many points as `s11` (see write_s2p).
QByteArray s2p_text(const DatapointList &s11, const DatapointList &s21);
// The same with the file's own S12 and S22, each at least as long as `s11`.
QByteArray s2p_text(const DatapointList &s11, const DatapointList &s21, const DatapointList &s12,
                    const DatapointList &s22);

// Receives a file's text block by block, in blocks of whole lines; false stops the writing.
using TextSink = std::function<bool(const char *data, qint64 size)>;
// The texts of s1p_text and s2p_text handed to `sink` block by block, never held whole; false
// as soon as the sink fails.
bool s1p_blocks(const DatapointList &s11, const TextSink &sink);
bool s2p_blocks(const DatapointList &s11, const DatapointList &s21, const TextSink &sink);
bool s2p_blocks(const DatapointList &s11, const DatapointList &s21, const DatapointList &s12,
                const DatapointList &s22, const TextSink &sink);
// How many points the writers put in a file of `s11`: those after a point of the same
// frequency are left out.
size_t touchstone_point_count(const DatapointList &s11);

// Replaces the file at `path` with `text` as a whole: on any failure the previous file stays
// as it was. False with `error` filled (and the failure logged) when it could not be written.
bool write_touchstone(const QString &path, const QByteArray &text, QString *error = nullptr);
// Writes `s11` as an S1P file; false with `error` filled when the list is empty or the write
// failed.
bool write_s1p(const QString &path, const DatapointList &s11, QString *error = nullptr);
// Writes `s11` and `s21` as an S2P file; false with `error` filled when a list is empty, when
// `s21` is shorter than `s11` (nothing is written then), or when the write failed.
bool write_s2p(const QString &path, const DatapointList &s11, const DatapointList &s21,
               QString *error = nullptr);
// The same with the file's own S12 and S22 (a converted two-port file), each at least as long
// as `s11`.
bool write_s2p(const QString &path, const DatapointList &s11, const DatapointList &s21,
               const DatapointList &s12, const DatapointList &s22, QString *error = nullptr);
