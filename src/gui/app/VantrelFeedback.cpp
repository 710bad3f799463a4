// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window tells the user beyond the data: the hints on marker fields that do not
// point into the sweep, and the notes on a sweep that ended early.
#include "core/app/Summary.h"
#include "core/rf/RFTools.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStatusBar>

#include <cmath>
#include <mutex>

// Works out which frequencies are still awaited and words the note on a sweep that ended early. A
// running worker with planned points decides first, then the range kept from a partial sweep; with
// neither, the span is 0 to 0 and no frequency is awaited. showPartialStatus() uses
// awaitedFrequency() to name the markers that lie in the planned range but have no point to sit
// on.
std::pair<int64_t, int64_t> Vantrel::awaitedSpan() const {
    const SweepWorker &worker = *state.worker;
    if (worker.running && worker.plannedPoints > 0)
        return {worker.plannedStartHz, worker.plannedStopHz};
    if (partialPlannedPoints() > 0)
        return {partialStartHz_, partialStopHz_};
    return {0, 0};
}

bool Vantrel::awaitedFrequency(int64_t freqHz) const {
    const SweepWorker &worker = *state.worker;
    if (worker.running && worker.plannedPoints > 0)
        return freqHz >= worker.plannedStartHz && freqHz <= worker.plannedStopHz;
    return partialPlannedPoints() > 0 && freqHz >= partialStartHz_ && freqHz <= partialStopHz_;
}

void Vantrel::showPartialStatus() {
    QStringList beyond;
    int64_t first = -1, last = -1;
    qint64 points = 0;
    {
        // Count and end frequencies come from one snapshot, which the block lets go before the
        // message is put together.
        const auto shown = state.s11();
        points = qint64(shown->size());
        if (!shown->empty()) {
            first = shown->front().freq;
            last = shown->back().freq;
        }
        for (Marker *m : qAsConst(markers))
            if (m->frequency > 0 && m->location < 0 && awaitedFrequency(m->frequency))
                beyond << m->name;
    }
    QString text = QStringLiteral("The sweep ended early (%1).")
                       .arg(partial_text(points, partialPlannedPoints()));
    // With no points measured, first is still -1: there is no range to name, so the markers are
    // left out as well.
    if (!beyond.isEmpty() && first >= 0)
        text += QStringLiteral(" %1 %2 beyond the points measured (%3 to %4).")
                    .arg(beyond.join(QStringLiteral(", ")),
                         beyond.size() == 1 ? QStringLiteral("lies") : QStringLiteral("lie"),
                         RFTools::formatFrequency(double(first)),
                         RFTools::formatFrequency(double(last)));
    showStatus(text);
}
