// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window's charts are fed: the sweep shown, a four-parameter measurement, the
// reference.
#include "gui/app/ChartBoard.h"
#include "gui/app/Vantrel.h"

// Hands the charts the shown sweep, the S12 and S22 of a four-parameter measurement while its
// generation is still current (empty lists otherwise), and the reference.
void Vantrel::feedCharts(const std::shared_ptr<const DatapointList> &s11,
                         const std::shared_ptr<const DatapointList> &s21,
                         const SweepChange &change) {
    // Memories and trace math hold S11 and S21 only.
    static const auto none = std::make_shared<const DatapointList>();
    const bool fourParameters = shownS22_ && fourParameterGeneration_ == state.dataGeneration();
    chartBoard->feed(s11, s21, change, fourParameters ? shownS22_ : none,
                     fourParameters ? shownS12_ : none);
}

void Vantrel::showFourParameters(const DatapointList &s11, const DatapointList &s21,
                                 const DatapointList &s12, const DatapointList &s22,
                                 const QString &source) {
    // Must come first: it drops any S12 and S22 held, and the generation noted below has to be
    // that of the data just saved.
    saveData(s11, s21, source);
    shownS12_ = std::make_shared<const DatapointList>(s12);
    shownS22_ = std::make_shared<const DatapointList>(s22);
    fourParameterGeneration_ = state.dataGeneration();
    dataUpdated();
}

void Vantrel::refeedCharts() {
    // Both lists come from one snapshot, so S11 and S21 belong to the same sweep.
    const SweepSnapshotPtr shown = state.snapshot();
    feedCharts(shown->s11, shown->s21);
}

void Vantrel::feedChartReferences() {
    if (!referenceVisible)
        return;
    // The charts get copies, so later edits to the reference lists reach them only through another
    // call.
    chartBoard->setReferences(std::make_shared<const DatapointList>(referenceS11data),
                              std::make_shared<const DatapointList>(referenceS21data));
}
