// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QString>

#include <vector>

// The frequency ranges of a sweep where the VSWR stays below a limit.

// A run of points below the limit: first index, index of its lowest VSWR (the first one on a
// tie), last index.
struct VswrSection {
    int start = 0;
    int minimum = 0;
    int end = 0;
};

// Every section in frequency order. The last point of the sweep never counts as below.
std::vector<VswrSection> vswrSections(const DatapointList &s11, double limit);

// One result row of the VSWR panel.
struct PanelRow {
    enum Kind { Text, Field, Separator };
    Kind kind = Text;
    QString label; // Text rows: the (rich) text across the whole row
    QString value;
};

// The result rows for `limit`: at most three sections (the lowest three, lowest first, when
// there are more), each as Start/Minimum/End/Span or a "Low spot" row, separated by lines;
// or the "No areas found" row.
std::vector<PanelRow> vswrRows(const DatapointList &s11, double limit);
