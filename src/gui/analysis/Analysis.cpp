// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/analysis/Analysis.h"

#include "core/analysis/FilterAnalysis.h"
#include "core/app/AppState.h"
#include "gui/markers/Marker.h"
#include "gui/workbench/Workbench.h"

#include <mutex>

Analysis::Analysis(Workbench &workbench)
    : QObject(nullptr)
    , bench(workbench)
    , panel(new QWidget) {}

Analysis::~Analysis() {
    // The window that shows the panel owns it once it is placed there.
    if (panel && !panel->parent())
        delete panel;
}

std::pair<double, double> Analysis::calculateRolloff(int location1, int location2) {
    const Sweep sweep = takeSweep();
    const int n = int(sweep.s21.size());
    if (location1 < 0 || location2 < 0 || location1 >= n || location2 >= n)
        return {0.0, 0.0};
    return ::calculateRolloff(sweep.s21, location1, location2);
}

Analysis::Sweep Analysis::takeSweep() const {
    Sweep sweep;
    const SweepSnapshotPtr shown = bench.state().snapshot();
    sweep.s11 = *shown->s11;
    sweep.s21 = *shown->s21;
    if (!bench.markers().isEmpty()) {
        // The marker snapped to the list the last refresh saw; a newer list may be shorter.
        const int location = bench.markers().first()->location;
        if (location >= 0 && size_t(location) < sweep.s11.size())
            sweep.marker1Location = location;
    }
    return sweep;
}

void Analysis::moveMarker(int index, int64_t freqHz, const QString &fieldText) {
    if (index < 0 || index >= bench.markers().size())
        return;
    Marker *marker = bench.markers().at(index);
    marker->setFrequency(QString::number(freqHz));
    marker->frequencyInput->setText(fieldText);
}
