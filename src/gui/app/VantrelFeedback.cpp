// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window tells the user beyond the data: widths that keep texts whole for the
// font in use, and the hints on marker fields that do not point into the sweep.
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

namespace {
// Analyser ranges stay below 100 GHz; the widest step text has four digits and a prefix.
QStringList stepLabelSamples() {
    QStringList samples{QStringLiteral("Hz/step")};
    for (int exponent = 0; exponent <= 11; ++exponent)
        for (double mantissa : {8.888, 88.88, 888.8})
            samples << RFTools::formatShortFrequency(mantissa * std::pow(10.0, exponent)) +
                           QStringLiteral("/step");
    return samples;
}

int widest(const QFontMetrics &metrics, const QStringList &texts) {
    int width = 0;
    for (const QString &t : texts)
        width = qMax(width, metrics.horizontalAdvance(t));
    return width;
}
} // namespace

void Vantrel::sizeTextsForFont(const QFont &font) {
    // The label is as wide as its widest text, so no step text is cut and the Segments row
    // keeps one shape from sweep to sweep.
    static const QStringList samples = stepLabelSamples();
    sweepStepLabel->setFont(font);
    const QMargins m = sweepStepLabel->contentsMargins();
    sweepStepLabel->setFixedWidth(widest(QFontMetrics(font), samples) + m.left() + m.right() +
                                  2 * sweepStepLabel->margin() + 2);
    if (auto *rescan = findChild<QPushButton *>(QStringLiteral("rescanButton"))) {
        rescan->setFont(font);
        rescan->setFixedWidth(qMax(60, QFontMetrics(font).horizontalAdvance(rescan->text()) + 18));
    }

    // Room for a usual port name; the row moves under its label when the box is too narrow.
    serialPortInput->setFont(font);
    serialPortInput->setMinimumContentsLength(QStringLiteral("/dev/ttyACM00").size());
    serialPortInput->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

void Vantrel::updateMarkerHint(Marker *marker, bool edited) {
    QLineEdit *field = marker->frequencyInput;
    const QString text = field->text().trimmed();
    QString hint;
    if (!text.isEmpty() && marker->frequency < 0) {
        hint = QStringLiteral("\"%1\" is not a frequency.").arg(text);
    } else if (!text.isEmpty() && marker->location < 0 && marker->frequency > 0) {
        int64_t first = -1, last = -1;
        const auto shown = state.s11();
        if (!shown->empty()) {
            first = shown->front().freq;
            last = shown->back().freq;
        }
        if (first >= 0 && awaitedFrequency(marker->frequency)) {
            // Measured points will come (or would have): said in the status line, no tint.
            if (edited)
                showStatus(QStringLiteral("%1: %2 lies beyond the points measured so far "
                                          "(%3 to %4).")
                               .arg(marker->name, text, RFTools::formatFrequency(double(first)),
                                    RFTools::formatFrequency(double(last))),
                           8000);
        } else if (first >= 0) {
            hint = QStringLiteral("%1 lies outside the sweep (%2 to %3).")
                       .arg(text, RFTools::formatFrequency(double(first)),
                            RFTools::formatFrequency(double(last)));
        }
    }
    const QString prefix = marker->name + QStringLiteral(": ");
    if (edited && !hint.isEmpty())
        showStatus(prefix + hint, 8000);
    // A complaint about a half-typed value goes once the value is good.
    else if (hint.isEmpty() && statusBar->currentMessage().startsWith(prefix))
        statusBar->clearMessage();
    if (field->toolTip() == hint)
        return;
    field->setToolTip(hint);
    if (hint.isEmpty()) {
        field->setPalette(QPalette());
    } else {
        // A tint of the field's own background, so it reads in light and dark palettes.
        QPalette palette = field->palette();
        const QColor base = QApplication::palette().color(QPalette::Base);
        const QColor warn(220, 60, 40);
        palette.setColor(QPalette::Base, QColor((base.red() * 3 + warn.red()) / 4,
                                                (base.green() * 3 + warn.green()) / 4,
                                                (base.blue() * 3 + warn.blue()) / 4));
        field->setPalette(palette);
    }
}

std::pair<int64_t, int64_t> Vantrel::awaitedSpan() const {
    const SweepWorker &worker = *state.worker;
    if (worker.running && worker.plannedPoints > 0)
        return {worker.plannedStartHz, worker.plannedStopHz};
    if (partialPlannedPoints() > 0)
        return {partialStartHz_, partialStopHz_};
    return {0, 0};
}

bool Vantrel::awaitedFrequency(int64_t freqHz) {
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
    if (!beyond.isEmpty() && first >= 0)
        text += QStringLiteral(" %1 %2 beyond the points measured (%3 to %4).")
                    .arg(beyond.join(QStringLiteral(", ")),
                         beyond.size() == 1 ? QStringLiteral("lies") : QStringLiteral("lie"),
                         RFTools::formatFrequency(double(first)),
                         RFTools::formatFrequency(double(last)));
    showStatus(text);
}
