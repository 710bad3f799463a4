// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/analysis/TDRGatePanel.h"

#include "core/app/AppState.h"
#include "core/log/Logging.h"
#include "core/rf/Decimal.h"
#include "core/touchstone/TouchstoneWriter.h"
#include "gui/analysis/TDRWindow.h"
#include "gui/analysis/TDWindowChooser.h"
#include "gui/widgets/Roomy.h"
#include "gui/workbench/Workbench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <mutex>

namespace {
// Edits a time gate through two number fields whose meaning depends on the unit and entry choices.
// startStop() turns the fields into round-trip seconds and writeFields() does the reverse, so the
// other methods work in seconds and do not care what the fields show. Changes to the gate are
// announced with changed(), which the window passes on to its charts. applyGate() gates the
// current sweep, shows it as the reference and keeps the lists that saveGated() writes later.
const vlog::Logger logger("Vantrel.Analysis");

// The decimals and the range come before the value, because the spin box rounds and clamps a value
// to the settings it has at that moment.
QDoubleSpinBox *numberBox(double value) {
    auto *b = new QDoubleSpinBox;
    b->setDecimals(3);
    b->setRange(-1e6, 1e6);
    b->setValue(value);
    b->setAlignment(Qt::AlignRight);
    return b;
}

// Adding 0.0 turns a negative zero into a plain one, as when -0.0002 is rounded to -0.0.
QString threeDecimals(double v) { return plain_decimal_text(round_decimals(v, 3) + 0.0); }
} // namespace

TDRGatePanel::TDRGatePanel(Workbench &workbench, TDRWindow *tdrWindow)
    : QGroupBox(QStringLiteral("Gate"))
    , bench(workbench)
    , window(tdrWindow) {
    auto *form = new QFormLayout(this);
    showGate = new QCheckBox(QStringLiteral("Show gate"));
    entry = new QComboBox;
    // Index 0 has to stay centre and span: entryChanged() tests for it, and centreSpan_ starts out
    // true to match. The same holds for metres in the unit list and metres_.
    entry->addItems({QStringLiteral("Centre and span"), QStringLiteral("Start and stop")});
    auto *top = new QHBoxLayout;
    top->addWidget(showGate);
    top->addWidget(entry);
    form->addRow(top);

    // With the starting unit and entry this is a gate from 0.75 m to 1.25 m.
    first = numberBox(1.0);
    second = numberBox(0.5);
    unit = new QComboBox;
    unit->addItems({QStringLiteral("m"), QStringLiteral("ns")});
    firstLabel = new QLabel(QStringLiteral("Centre"));
    secondLabel = new QLabel(QStringLiteral("Span"));
    auto *where = new QHBoxLayout;
    where->addWidget(first, 1);
    where->addWidget(secondLabel);
    where->addWidget(second, 1);
    where->addWidget(unit);
    form->addRow(firstLabel, where);

    shapeChooser = new TDWindowChooser(TDWindow{TDWindowShape::Kaiser, 6.0});
    // The chooser's own widgets, reachable here under a second name; choice() reads the same ones.
    shape = shapeChooser->shape;
    beta = shapeChooser->beta;
    form->addRow(QStringLiteral("Shape"), shapeChooser);

    gateS21 = new QCheckBox(QStringLiteral("Gate S21 too"));
    applyButton = new RoomyButton(QStringLiteral("Apply gate"));
    saveButton = new RoomyButton(QStringLiteral("Save gated ..."));
    // Nothing can be saved until applyGate() has succeeded once.
    saveButton->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(gateS21);
    buttons->addStretch(1);
    buttons->addWidget(applyButton);
    buttons->addWidget(saveButton);
    form->addRow(buttons);
    status = new QLabel;
    status->setWordWrap(true);
    keepStatusRoom();
    form->addRow(status);

    chooseFile = [this] {
        return QFileDialog::getSaveFileName(
            this, QStringLiteral("Save gated response"), QString(),
            QStringLiteral("Touchstone Files (*.s1p *.s2p);;All files (*.*)"));
    };

    // Connected after the fields have their first values, so building the panel emits no
    // changed().
    for (QDoubleSpinBox *b : {first, second})
        connect(b, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] {
            describe();
            Q_EMIT changed();
        });
    connect(showGate, &QCheckBox::toggled, this, [this] {
        describe();
        Q_EMIT changed();
    });
    // The status text does not mention the shape, so this signal is passed on without describe().
    connect(shapeChooser, &TDWindowChooser::changed, this, &TDRGatePanel::changed);
    // A new entry or unit rewrites the same gate in other terms, so neither handler emits
    // changed().
    connect(entry, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TDRGatePanel::entryChanged);
    connect(unit, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TDRGatePanel::unitChanged);
    connect(applyButton, &QPushButton::clicked, this, &TDRGatePanel::applyGate);
    connect(saveButton, &QPushButton::clicked, this, &TDRGatePanel::saveGated);
    describe();
}

void TDRGatePanel::keepStatusRoom() {
    // Two lines kept free: the texts after "Apply gate" and "Save" are longer than the first.
    status->setMinimumHeight(2 * status->fontMetrics().lineSpacing() + 2);
}

void TDRGatePanel::changeEvent(QEvent *event) {
    QGroupBox::changeEvent(event);
    // A font change can arrive before the constructor has created the label, when status is still
    // null.
    if (event->type() == QEvent::FontChange && status)
        keepStatusRoom();
}

// Metres are one way and depend on the velocity factor; nanoseconds are round trip and do not. A
// field of 5 ns gives 5e-9 s.
double TDRGatePanel::toSeconds(double value) const {
    return metres_ ? td_time_of_distance(value, window->velocityFactor()) : value * 1e-9;
}

double TDRGatePanel::fromSeconds(double seconds) const {
    return metres_ ? td_distance_of_time(seconds, window->velocityFactor()) : seconds * 1e9;
}

// Reads the fields by the current metres_ and centreSpan_, so both flags must still match what the
// fields hold. Centre 10 ns and span 4 ns give 8 ns to 12 ns.
std::pair<double, double> TDRGatePanel::startStop() const {
    const double a = toSeconds(first->value()), b = toSeconds(second->value());
    if (centreSpan_)
        return {a - 0.5 * b, a + 0.5 * b};
    return {a, b};
}

std::optional<TimeGate> TDRGatePanel::gate() const {
    if (!showGate->isChecked())
        return std::nullopt;
    const auto [start, stop] = startStop();
    return TimeGate{start, stop, shapeChooser->choice()};
}

// Expects metres_ and centreSpan_ to be set to the new meaning already. The blockers hold back
// valueChanged, which would otherwise announce a gate made of one new and one old field; callers
// update the status and signal themselves. The boxes round to three decimals, so reading the gate
// back can differ slightly from what was passed in.
void TDRGatePanel::writeFields(double start, double stop) {
    const QSignalBlocker b1(first), b2(second);
    if (centreSpan_) {
        first->setValue(fromSeconds(0.5 * (start + stop)));
        second->setValue(fromSeconds(stop - start));
    } else {
        first->setValue(fromSeconds(start));
        second->setValue(fromSeconds(stop));
    }
}

// Both fields change before the one changed() goes out, so listeners see the complete gate.
void TDRGatePanel::setGateSeconds(double start, double stop) {
    writeFields(start, stop);
    describe();
    Q_EMIT changed();
}

// Called once the window has stored the new factor, which describe() reads. The fields keep their
// numbers and the status text is worked out again.
void TDRGatePanel::velocityChanged() {
    // Fields in metres keep the gate at the same length of line, in nanoseconds at the same
    // time. The window repaints after a computation anyway.
    describe();
}

void TDRGatePanel::entryChanged() {
    // Read before centreSpan_ changes, while the fields still have their old meaning. Centre 10
    // and span 4 become start 8 and stop 12; in the other order 10 and 4 would be taken as start
    // and stop.
    const auto [start, stop] = startStop();
    centreSpan_ = entry->currentIndex() == 0;
    firstLabel->setText(centreSpan_ ? QStringLiteral("Centre") : QStringLiteral("Start"));
    secondLabel->setText(centreSpan_ ? QStringLiteral("Span") : QStringLiteral("Stop"));
    writeFields(start, stop);
    describe();
}

void TDRGatePanel::unitChanged() {
    // As in entryChanged(), the seconds are taken in the old unit before metres_ switches.
    const auto [start, stop] = startStop();
    metres_ = unit->currentIndex() == 0;
    writeFields(start, stop);
    describe();
}

void TDRGatePanel::describe() {
    if (!showGate->isChecked()) {
        status->setText(QStringLiteral("Gate off: \"Show gate\" draws it on the chart."));
        return;
    }
    // Shows the gate in both units, whichever one the fields use.
    const auto [start, stop] = startStop();
    const double v = window->velocityFactor();
    status->setText(QStringLiteral("%1 m to %2 m one way, %3 ns to %4 ns round trip")
                        .arg(threeDecimals(td_distance_of_time(start, v)),
                             threeDecimals(td_distance_of_time(stop, v)),
                             threeDecimals(start * 1e9), threeDecimals(stop * 1e9)));
}

bool TDRGatePanel::applyGate() {
    const std::optional<TimeGate> g = gate();
    if (!g) {
        bench.showError(QStringLiteral("Cannot apply the gate: turn on \"Show gate\" and place "
                                       "it first."));
        return false;
    }
    // s11 and s21 refer into this snapshot, so it has to stay in scope until the reference is set.
    const SweepSnapshotPtr shown = bench.state().snapshot();
    const DatapointList &s11 = *shown->s11, &s21 = *shown->s21;
    const GatedResponse r11 = time_gate_apply(s11, *g);
    if (!r11.error.isEmpty()) {
        logger.info(QStringLiteral("Cannot gate S11: %1").arg(r11.error));
        bench.showError(QStringLiteral("Cannot apply the gate to S11: %1.").arg(r11.error));
        return false;
    }
    // Stays empty unless S21 is gated too. That emptiness later selects the caption, the
    // reference's S21 and the file format.
    GatedResponse r21;
    if (gateS21->isChecked()) {
        r21 = time_gate_apply(s21, *g);
        if (!r21.error.isEmpty()) {
            bench.showError(QStringLiteral("Cannot apply the gate to S21: %1.").arg(r21.error));
            return false;
        }
    }
    // Stored after both steps have succeeded, so a failure leaves the previous gated response in
    // place. An empty r21 also clears the S21 kept from an earlier run.
    gatedS11 = r11.gated;
    gatedS21 = r21.gated;
    const double v = window->velocityFactor();
    const QString what =
        QStringLiteral("Gated %1 (%2 m to %3 m, %4)")
            .arg(gatedS21.empty() ? QStringLiteral("S11") : QStringLiteral("S11 and S21"),
                 threeDecimals(td_distance_of_time(g->startSeconds, v)),
                 threeDecimals(td_distance_of_time(g->stopSeconds, v)), td_window_name(g->shape));
    // Ungated S21 stays beside the gated S11 when S21 is not gated.
    bench.setReference(gatedS11, gatedS21.empty() ? s21 : gatedS21, what);
    saveButton->setEnabled(true);
    // Stays until the next describe(), which replaces it.
    status->setText(what + QStringLiteral(": shown as the reference"));
    return true;
}

// Writes what the last successful applyGate() kept, even if the fields have changed since.
// Cancelling the dialog returns false without an error box.
bool TDRGatePanel::saveGated() {
    if (gatedS11.empty())
        return false;
    const QString path = chooseFile();
    if (path.isEmpty())
        return false;
    QString error;
    // One port when S21 was not gated; the ungated S21 shown beside the reference is not written.
    const bool ok = gatedS21.empty() ? write_s1p(path, gatedS11, &error)
                                     : write_s2p(path, gatedS11, gatedS21, &error);
    if (!ok) {
        bench.showError(QStringLiteral("Cannot save the gated response: %1").arg(error));
        return false;
    }
    status->setText(QStringLiteral("Gated response saved to %1").arg(path));
    return true;
}
