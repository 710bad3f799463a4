// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/Chart.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Every chart kind a user can choose, by the name the chart grid lists, for tools that make a
// chart without the main window (the command-line plot).
namespace chart_catalog {

// Which lists a chart shows.
// S22 and S12 are the turned-round device's, from a four-parameter measurement.
enum class Feed { S11, S21, S22, S12, Combined, TDR };

struct Kind {
    QString name;
    Feed feed;
    std::function<Chart *(const QString &name)> create;
};

// In the order of the chart grid's lists.
const std::vector<Kind> &kinds();
QStringList names();
// The kind of that name, or nullptr.
const Kind *find(const QString &name);

// Light or dark chart colours as the display settings give them.
void applyScheme(Chart *chart, bool dark);
// Gives the chart its sweep and reference lists by its feed. Without S22 and S12 lists (a
// one-path measurement) their charts stay empty.
void feed(Chart *chart, Feed feed, const DatapointList &s11, const DatapointList &s21,
          const DatapointList &referenceS11, const DatapointList &referenceS21,
          const DatapointList &s22 = {}, const DatapointList &s12 = {},
          const DatapointList &referenceS22 = {}, const DatapointList &referenceS12 = {});
// Renders the chart at `size` as a picture, laid out as a pop-out window of that size.
QImage render(Chart *chart, QSize size);

} // namespace chart_catalog
