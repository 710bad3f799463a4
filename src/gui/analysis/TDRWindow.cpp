// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/analysis/TDRWindow.h"

#include "core/app/AppState.h"
#include "core/log/Logging.h"
#include "core/rf/Decimal.h"
#include "gui/analysis/TDRGatePanel.h"
#include "gui/analysis/TDWindowChooser.h"
#include "gui/workbench/Workbench.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

#include <cmath>
#include <mutex>

namespace {
// Computes the reflection profile of an S11 sweep and reports the cable length read from it. The
// controls lead to updateTDR(), which settles the velocity factor, runs the profile's computation
// and turns its status into label texts and a short result for the workbench. Charts read the
// profile, the gate and the axis choices through the TDRSource methods and redraw on updated().
// Changes that affect only the drawing emit that signal without a new computation. The gate panel
// shares the velocity factor of the last completed run.
const vlog::Logger logger("Vantrel.Analysis");

// Marks the "Custom" entry. It lies outside the valid range 0 < V <= 1, so it cannot be mistaken
// for a real factor.
constexpr double kCustom = -1.0;

const QString kNotFiniteText =
    QStringLiteral("Cannot compute cable length: the sweep has values that are not numbers");

// One dropdown entry. A null text is what makes the constructor insert a separator; otherwise the
// factor becomes the entry's item data.
struct Velocity {
    const char *text; // UTF-8
    double factor;    // 0: a separator
};

// Listed in the order the dropdown shows. The constructor finds its default by the exact text of
// the polyethylene entry, so the two have to change together.
const Velocity kVelocities[] = {
    {"Jelly filled (0.64)", 0.64},
    {"Polyethylene (0.66)", 0.66},
    {"PTFE (Teflon) (0.70)", 0.7},
    {"Pulp Insulation (0.72)", 0.72},
    {"Foam or Cellular PE (0.78)", 0.78},
    {"Semi-solid PE (SSPE) (0.84)", 0.84},
    {"Air (Helical spacers) (0.94)", 0.94},
    {nullptr, 0},
    {"RG-6/U PE 75\u2126 (Belden 8215) (0.66)", 0.66},
    {"RG-6/U Foam 75\u2126 (Belden 9290) (0.81)", 0.81},
    {"RG-8/U PE 50\u2126 (Belden 8237) (0.66)", 0.66},
    {"RG-8/U Foam (Belden 8214) (0.78)", 0.78},
    {"RG-8/U (Belden 9913) (0.84)", 0.84},
    {"RG-8X (Belden 9258) (0.82)", 0.82},
    {"RG-11/U 75\u2126 Foam HDPE (Belden 9292) (0.84)", 0.84},
    {"RG-58/U 52\u2126 PE (Belden 9201) (0.66)", 0.66},
    {"RG-58A/U 54\u2126 Foam (Belden 8219) (0.73)", 0.73},
    {"RG-59A/U PE 75\u2126 (Belden 8241) (0.66)", 0.66},
    {"RG-59A/U Foam 75\u2126 (Belden 8241F) (0.78)", 0.78},
    {"RG-174 PE (Belden 8216)(0.66)", 0.66},
    {"RG-174 Foam (Belden 7805R) (0.735)", 0.735},
    {"RG-213/U PE (Belden 8267) (0.66)", 0.66},
    {"RG316 (0.695)", 0.695},
    {"RG402 (0.695)", 0.695},
    {"LMR-240 (0.84)", 0.84},
    {"LMR-240UF (0.80)", 0.8},
    {"LMR-400 (0.85)", 0.85},
    {"LMR400UF (0.83)", 0.83},
    {"Davis Bury-FLEX (0.82)", 0.82},
    {nullptr, 0},
    {"Custom", kCustom},
};
} // namespace

TDRWindow::TDRWindow(Workbench &workbench, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , bench(workbench) {
    setWindowTitle(QStringLiteral("TDR"));
    setWindowIcon(bench.icon());
    // Escape hides the window, so its settings and profile are still there when it is shown again.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);

    // The controls beside the chart: a landscape screen has more room across than down.
    auto *outer = new QHBoxLayout(this);
    layout = new QFormLayout;
    auto *controls = new QVBoxLayout;
    controls->addLayout(layout);
    controls->addStretch(1);
    outer->addLayout(controls);
    chartColumn = new QVBoxLayout;
    outer->addLayout(chartColumn, 1);
    tdr_velocity_dropdown = new QComboBox;
    for (const Velocity &v : kVelocities) {
        if (!v.text)
            tdr_velocity_dropdown->insertSeparator(tdr_velocity_dropdown->count());
        else
            tdr_velocity_dropdown->addItem(QString::fromUtf8(v.text), v.factor);
    }
    // Found by text because separators take up indices as well. The entry agrees with the 0.66 in
    // the field below and in velocity_. The dropdown is not connected yet, so this starts no
    // computation.
    tdr_velocity_dropdown->setCurrentIndex(
        tdr_velocity_dropdown->findText(QStringLiteral("Polyethylene (0.66)")));
    layout->addRow(tdr_velocity_dropdown);

    tdr_velocity_input = new QLineEdit(QStringLiteral("0.66"));
    // Locked while a preset is chosen; applyVelocityChoice() opens it for "Custom".
    tdr_velocity_input->setDisabled(true);
    layout->addRow(QStringLiteral("Velocity factor"), tdr_velocity_input);

    tdr_result_label = new QLabel;
    layout->addRow(QStringLiteral("Estimated cable length:"), tdr_result_label);
    tdr_range_label = new QLabel;
    tdr_range_label->setWordWrap(true);
    layout->addRow(QString(), tdr_range_label);
    buildTransformRows();
    // The panel gets a window that is still being built. It may ask for velocityFactor(), which
    // already has its initial value, while gatePanel itself stays null until this line is done.
    gatePanel = new TDRGatePanel(bench, this);
    layout->addRow(gatePanel);
    // A moved or reshaped gate leaves the profile as it is, so the charts are just told to redraw.
    connect(gatePanel, &TDRGatePanel::changed, this, &TDRWindow::updated);

    connect(tdr_velocity_dropdown, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { updateTDR(); });
    // Only the user's edits refresh; a preset written into the field does not.
    connect(tdr_velocity_input, &QLineEdit::textEdited, this, [this] { bench.refreshShown(); });
}

void TDRWindow::buildTransformRows() {
    tdr_mode_dropdown = new QComboBox;
    // The mode travels as item data, which transformSettings() casts back, so it does not depend
    // on the position in the list.
    for (TDMode m : {TDMode::LowpassImpulse, TDMode::LowpassStep, TDMode::BandpassImpulse})
        tdr_mode_dropdown->addItem(td_mode_name(m), int(m));
    // The band-pass impulse, third in the list above; reordering the modes means changing this
    // index.
    tdr_mode_dropdown->setCurrentIndex(2);
    windowChooser = new TDWindowChooser(TDWindow{});
    // Second names for the chooser's widgets, not extra controls.
    tdr_window_dropdown = windowChooser->shape;
    tdr_kaiser_beta = windowChooser->beta;
    auto *transform = new QHBoxLayout;
    transform->addWidget(tdr_mode_dropdown, 1);
    transform->addWidget(windowChooser, 2);
    layout->addRow(QStringLiteral("Mode, window"), transform);

    // The positions carry meaning: showsReflection() and showsTime() each test for index 1 of
    // their list.
    tdr_quantity_dropdown = new QComboBox;
    tdr_quantity_dropdown->addItems(
        {QStringLiteral("Impedance (Ω)"), QStringLiteral("Reflection (ρ)")});
    tdr_axis_dropdown = new QComboBox;
    tdr_axis_dropdown->addItems({QStringLiteral("Distance"), QStringLiteral("Time")});
    auto *show = new QHBoxLayout;
    show->addWidget(tdr_quantity_dropdown, 1);
    show->addWidget(tdr_axis_dropdown, 1);
    layout->addRow(QStringLiteral("Show"), show);
    tdr_lowpass_label = new QLabel;
    tdr_lowpass_label->setWordWrap(true);
    layout->addRow(QString(), tdr_lowpass_label);

    // Mode and window change the transform, so they need a new computation.
    connect(tdr_mode_dropdown, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { updateTDR(); });
    connect(windowChooser, &TDWindowChooser::changed, this, [this] { updateTDR(); });
    // Quantity and axis change how the existing profile is drawn, so updated() is enough.
    for (QComboBox *c : {tdr_quantity_dropdown, tdr_axis_dropdown})
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TDRWindow::updated);
}

void TDRWindow::setChart(QWidget *chart) { chartColumn->addWidget(chart, 1); }

QSize TDRWindow::sizeHint() const {
    // Room for a chart wider than its minimum beside the controls.
    const QSize s = QWidget::sizeHint();
    return {s.width() + 300, s.height()};
}

TDRProfile::Settings TDRWindow::transformSettings() const {
    TDRProfile::Settings how;
    how.mode = TDMode(tdr_mode_dropdown->currentData().toInt());
    how.window = windowChooser->choice();
    return how;
}

bool TDRWindow::showsTime() const { return tdr_axis_dropdown->currentIndex() == 1; }

bool TDRWindow::showsReflection() const { return tdr_quantity_dropdown->currentIndex() == 1; }

// For "Custom" the field keeps its text, so the user starts from the last preset's factor. The
// exact comparison works because the item data holds the constant itself, not a computed value.
void TDRWindow::applyVelocityChoice() {
    const double factor = tdr_velocity_dropdown->currentData().toDouble();
    if (factor == kCustom) {
        tdr_velocity_input->setEnabled(true);
        return;
    }
    tdr_velocity_input->setDisabled(true);
    tdr_velocity_input->setText(plain_decimal_text(factor));
}

// Guards against the time before the constructor has created the panel; no panel counts as no
// gate.
std::optional<TimeGate> TDRWindow::tdrGate() const {
    return gatePanel ? gatePanel->gate() : std::nullopt;
}

void TDRWindow::setGateSeconds(double startSeconds, double stopSeconds) {
    if (gatePanel)
        gatePanel->setGateSeconds(startSeconds, stopSeconds);
}

void TDRWindow::whenUpdated(QObject *context, std::function<void()> call) {
    // With context as the receiver, Qt drops the connection when that object is destroyed, so the
    // call cannot outlive it.
    connect(this, &TDRWindow::updated, context, std::move(call));
}

// Anything s11() returns by value lives until the end of this full expression, so the reference
// holds throughout the other overload.
void TDRWindow::updateTDR() { updateTDR(*bench.state().s11()); }

void TDRWindow::updateTDR(const DatapointList &s11) {
    // Before the point check, so "Custom" can be typed into before the first sweep.
    applyVelocityChoice();
    // Too short a sweep, like a bad factor below, returns with the earlier profile, labels and
    // velocity_ kept.
    if (s11.size() < 2)
        return;
    bool ok = false;
    const double velocity = tdr_velocity_input->text().trimmed().toDouble(&ok);
    // Outside 0 < V <= 1 the field is refused as a text that is not a number.
    if (!ok || !tdr_velocity_valid(velocity))
        return;
    const TDRProfile::Settings how = transformSettings();
    const TDRProfile::Status status = profile.compute(s11, velocity, how);
    // A refused low-pass mode writes its reason into this label further down. Other failures clear
    // it, so no note from an earlier run remains.
    if (status != TDRProfile::Status::NotLowpass)
        tdr_lowpass_label->setText(status == TDRProfile::Status::Computed ? profile.lowpassNote
                                                                          : QString());
    switch (status) {
    // Clears the labels and leaves without updated() or a new result for the workbench.
    case TDRProfile::Status::ZeroSpan:
        tdr_result_label->clear();
        tdr_range_label->clear();
        logger.info(QStringLiteral("Cannot compute cable length at 0 span"));
        return;
    case TDRProfile::Status::NotFinite:
    case TDRProfile::Status::Uneven:
    case TDRProfile::Status::NotLowpass: {
        // Both the label and the log use this text, so it is built once for the three refusals.
        const QString why = status == TDRProfile::Status::NotFinite ? kNotFiniteText
                            : status == TDRProfile::Status::Uneven
                                ? tdr_uneven_text()
                                : QStringLiteral("Cannot compute the %1 response: %2")
                                      .arg(td_mode_name(how.mode).toLower(), profile.refusal);
        tdr_result_label->setText(why);
        if (status == TDRProfile::Status::NotLowpass) {
            // The reason is long: it gets the wrapping line, the result line a short form.
            // The chart shows nothing rather than another mode's or sweep's profile.
            tdr_result_label->setText(QStringLiteral("-"));
            tdr_lowpass_label->setText(why);
            // Cleared before the signal, since charts read the profile when updated() reaches
            // them.
            profile.clear();
            Q_EMIT updated();
        }
        tdr_range_label->clear();
        bench.showTdrResult(QStringLiteral("-"));
        logger.info(why);
        return;
    }
    // Both go on to the normal report; clearReflection then decides between a length and the
    // unclear text.
    case TDRProfile::Status::TooFewPoints:
    case TDRProfile::Status::Computed:
        break;
    }
    // A sentence of its own here; the command line's note follows "note:" in lower case.
    QString note = tdr_range_note(profile.unambiguousRange);
    // Relies on tdr_range_note() returning a text that is not empty.
    note[0] = note[0].toUpper();
    tdr_range_label->setText(note);
    // The window shows the full wording, the workbench a short form of the same outcome.
    if (profile.clearReflection) {
        tdr_result_label->setText(tdr_length_text(profile.length));
        bench.showTdrResult(tdr_short_length_text(profile.length));
    } else {
        tdr_result_label->setText(tdr_unclear_text(profile.length));
        bench.showTdrResult(QStringLiteral("no clear reflection"));
    }
    // Stored only once a run has got this far, so velocityFactor() belongs to the profile being
    // shown. The panel reads it back through velocityFactor(), so the assignment comes first. Both
    // precede updated(), so a gate given in metres is converted with the new factor when the
    // charts ask for it.
    if (velocity != velocity_) {
        velocity_ = velocity;
        gatePanel->velocityChanged();
    }
    Q_EMIT updated();
}
