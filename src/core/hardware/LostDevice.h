// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How a lost analyser is told to the user: plain words and what to check first, the technical
// text (the sweep's failure and the port's own error) as a second line.

// True when the port failed the way a removed device or a pulled cable fails (hang-up, end of
// input, an I/O error, the device node gone); false for a device that is there but silent.
bool port_error_means_disconnected(const QString &portError);

// Why a read got no reply, as the end of a failure text: "the analyser was disconnected." or
// "the analyser stopped answering.".
QString no_reply_reason(bool disconnected);

// The text of the box for a sweep that lost the analyser on `port`: "disconnected" or
// "stopped answering" by the port's error, then a line with `failure` and the port's error.
// A failure ending in no_reply_reason(false) is told as the first line tells the loss, so the
// two lines never disagree.
QString lost_device_message(const QString &port, const QString &failure, const QString &portError);

// The status line for a port found gone while nothing was sweeping.
QString idle_port_lost_status(const QString &port, const QString &time);

// The status line for an analyser lost during a sweep, at `time`: said as
// lost_device_message says it for the same port error.
QString lost_device_status(const QString &port, const QString &time, const QString &portError);
