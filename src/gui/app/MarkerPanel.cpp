// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/MarkerPanel.h"

#include "core/rf/RFTools.h"
#include "core/settings/SettingsValues.h"
#include "gui/windows/ColorSetting.h"
#include "gui/app/LeftColumn.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Marker.h"

#include <QApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

// Creates the marker controls and readouts and keeps their texts in step with the sweep shown.
// buildReadouts has to come after both other build methods, because it fills the column made by
// buildFrame with the markers that buildBox appended. The markers live in the window's own list,
// and whether the readouts show lives in its settings, read while building and written by the
// toggle. Later calls rewrite the summary and partial labels, while updateMarkerHint judges one
// marker's input field against the sweep.
MarkerPanel::MarkerPanel(Vantrel &window)
    : QObject(&window)
    , window_(window) {}

QFrame *MarkerPanel::buildFrame() {
    marker_frame = new QFrame;
    marker_column = new QVBoxLayout(marker_frame);
    marker_column->setContentsMargins(0, 0, 0, 0);
    // An explicit hide() lasts when the parent is shown later, so the frame stays away until
    // toggleMarkerFrame shows it.
    if (!window_.settings.value(QStringLiteral("MarkersVisible"), true).toBool())
        marker_frame->hide();
    return marker_frame;
}

// Creates the markers as well as their rows: each one goes through prepareMarker before its row is
// taken and it joins the window's list, which buildReadouts and clearReadouts walk.
void MarkerPanel::buildBox(QVBoxLayout *leftColumn) {
    QSettings &settings = window_.settings;
    auto *box = new QGroupBox(QStringLiteral("Markers"));
    left_column::markBox(box);
    marker_control_layout = new QFormLayout(box);

    // A stored count beyond any use (a broken file) would freeze the start building markers.
    const int count = settings_values::boundedInt(settings, QStringLiteral("MarkerCount"), 3, 1,
                                                  Vantrel::maxMarkers);
    const QList<QColor> &colors = Vantrel::default_marker_colors;
    for (int i = 1; i <= count; ++i) {
        // Markers count from 1 and the colour list from 0, so marker 1 takes colors.at(0). Markers
        // past the end of the list fall back to dark grey, and a stored colour goes before either.
        const QColor fallback = i <= colors.size() ? colors.at(i - 1) : QColor(Qt::darkGray);
        const QColor color =
            settings_values::color(settings, QStringLiteral("Marker%1Color").arg(i), fallback);
        auto *marker = new Marker(QStringLiteral("Marker %1").arg(i), color);
        window_.prepareMarker(marker);
        const auto row = marker->getRow();
        marker_control_layout->addRow(row.first, row.second);
        window_.markers.append(marker);
    }
    // first() needs a list that is not empty; the lower bound of 1 given for the count is what
    // provides for that.
    window_.markers.first()->isMouseControlledRadioButton->setChecked(true);

    const bool visible = settings.value(QStringLiteral("MarkersVisible"), true).toBool();
    showMarkerButton =
        left_column::button(visible ? QStringLiteral("Hide data") : QStringLiteral("Show data"),
                            this, [this] { toggleMarkerFrame(); });
    lockedRadioButton = new QRadioButton(QStringLiteral("Locked"));
    lockedRadioButton->setLayoutDirection(Qt::RightToLeft);
    lockedRadioButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout;
    row->addWidget(showMarkerButton);
    row->addWidget(lockedRadioButton);
    marker_control_layout->addRow(row);

    // Charts receive the marker list here once they exist.
    leftColumn->addWidget(box);
}

void MarkerPanel::buildReadouts() {
    marker_data_layout = new QVBoxLayout;
    marker_data_layout->setContentsMargins(0, 0, 0, 0);
    marker_data_layout->setSpacing(4);
    marker_column->setSpacing(4);
    // The group boxes go in the order of the window's list, in a layout of their own, so they stay
    // together above the partial mark and the summary.
    for (Marker *m : qAsConst(window_.markers))
        marker_data_layout->addWidget(m->getGroupBox());
    marker_column->addLayout(marker_data_layout);

    sweepPartialLabel = new QLabel;
    sweepPartialLabel->setTextFormat(Qt::PlainText);
    sweepPartialLabel->setWordWrap(true);
    sweepPartialLabel->hide();
    marker_column->addWidget(sweepPartialLabel);
    addSummaryBox(QStringLiteral("S11"), QStringLiteral("Min VSWR:"), s11_min_swr_label,
                  QStringLiteral("Return loss:"), s11_min_rl_label);
    addSummaryBox(QStringLiteral("S21"), QStringLiteral("Min gain:"), s21_min_gain_label,
                  QStringLiteral("Max gain:"), s21_max_gain_label);
    marker_column->addStretch(1);
}

// The labels come back through the pointer references: a and b are the caller's members, null
// until this call sets them. clearReadouts and showSummary use those members without a check, so
// they may run only after buildReadouts.
void MarkerPanel::addSummaryBox(const QString &title, const QString &first, QLabel *&a,
                                const QString &second, QLabel *&b) {
    auto *box = new QGroupBox(title);
    auto *form = new QFormLayout(box);
    form->setContentsMargins(6, 2, 6, 2);
    form->setVerticalSpacing(1);
    a = new QLabel;
    b = new QLabel;
    form->addRow(first, a);
    form->addRow(second, b);
    marker_column->addWidget(box);
}

void MarkerPanel::toggleMarkerFrame() {
    // isHidden() tells whether the frame itself was hidden, whereas isVisible() would also be
    // false while the window around it is not shown. The toggle thus works from the user's choice.
    const bool show = marker_frame->isHidden();
    marker_frame->setVisible(show);
    window_.settings.setValue(QStringLiteral("MarkersVisible"), show);
    showMarkerButton->setText(show ? QStringLiteral("Hide data") : QStringLiteral("Show data"));
}

void MarkerPanel::clearReadouts() {
    for (Marker *m : qAsConst(window_.markers))
        m->resetLabels();
    for (QLabel *l : {s11_min_rl_label, s11_min_swr_label, s21_min_gain_label, s21_max_gain_label})
        l->clear();
}

// summary_ lives on between calls and is updated by `change`, so `change` has to cover what
// differs from the lists of the previous call. The texts are then set on all four labels, which
// also refills them after clearReadouts.
void MarkerPanel::showSummary(const DatapointList &s11data, const DatapointList &s21data,
                              const SweepChange &change) {
    summary_.update(s11data, s21data, change);
    const S11Summary &s11 = summary_.s11();
    s11_min_swr_label->setText(s11.minSwr);
    s11_min_rl_label->setText(s11.minReturnLoss);
    const S21Summary &s21 = summary_.s21();
    s21_min_gain_label->setText(s21.minGain);
    s21_max_gain_label->setText(s21.maxGain);
}

void MarkerPanel::showPartial(const QString &partial) {
    if (!sweepPartialLabel)
        return; // still building the window
    sweepPartialLabel->setText(partial.isEmpty() ? QString()
                                                 : QStringLiteral("Sweep ended early: ") + partial);
    sweepPartialLabel->setVisible(!partial.isEmpty());
}

// Works out the hint first, then brings the status line, the tool tip and the tint in line with
// it. An empty field gives no hint, which also removes an earlier tint.
void MarkerPanel::updateMarkerHint(Marker *marker, bool edited) {
    QLineEdit *field = marker->frequencyInput;
    const QString text = field->text().trimmed();
    QString hint;
    // A negative frequency stands for text that could not be read as one. With a positive
    // frequency, a negative location means that the marker sits on no point of the sweep.
    if (!text.isEmpty() && marker->frequency < 0) {
        hint = QStringLiteral("\"%1\" is not a frequency.").arg(text);
    } else if (!text.isEmpty() && marker->location < 0 && marker->frequency > 0) {
        // With no points these stay at -1 and neither branch below applies, since there is no
        // range to compare with.
        int64_t first = -1, last = -1;
        const auto shown = window_.state.s11();
        if (!shown->empty()) {
            first = shown->front().freq;
            last = shown->back().freq;
        }
        if (first >= 0 && window_.awaitedFrequency(marker->frequency)) {
            // Measured points will come (or would have): said in the status line, no tint.
            if (edited)
                window_.showStatus(QStringLiteral("%1: %2 lies beyond the points measured so far "
                                                  "(%3 to %4).")
                                       .arg(marker->name, text,
                                            RFTools::formatFrequency(double(first)),
                                            RFTools::formatFrequency(double(last))),
                                   8000);
        } else if (first >= 0) {
            hint = QStringLiteral("%1 lies outside the sweep (%2 to %3).")
                       .arg(text, RFTools::formatFrequency(double(first)),
                            RFTools::formatFrequency(double(last)));
        }
    }
    // The prefix is how a marker recognises its own message, so it does not clear one about
    // something else. The colon matters: "Marker 1: " does not match a message that starts with
    // "Marker 10: ".
    const QString prefix = marker->name + QStringLiteral(": ");
    if (edited && !hint.isEmpty())
        window_.showStatus(prefix + hint, 8000);
    // A complaint about a half-typed value goes once the value is good.
    else if (hint.isEmpty() && window_.statusBar->currentMessage().startsWith(prefix))
        window_.statusBar->clearMessage();
    // The tool tip doubles as the record of the last hint, so an unchanged hint costs no new
    // palette. This comes after the status line step, so that a repeated edit still shows its
    // message.
    if (field->toolTip() == hint)
        return;
    field->setToolTip(hint);
    if (hint.isEmpty()) {
        // A default palette drops the field's own colours, and it follows the inherited ones
        // again.
        field->setPalette(QPalette());
    } else {
        // A tint of the field's own background, so it reads in light and dark palettes.
        QPalette palette = field->palette();
        // Taken from the application, not from the field, whose base may already be tinted by an
        // earlier hint; mixing from that would deepen the tint with each new hint.
        const QColor base = QApplication::palette().color(QPalette::Base);
        const QColor warn(220, 60, 40);
        // Three parts background to one part warning colour, in whole numbers. A white base (255,
        // 255, 255) gives (246, 206, 201), and a dark one of (40, 40, 40) gives (85, 45, 40).
        palette.setColor(QPalette::Base, QColor((base.red() * 3 + warn.red()) / 4,
                                                (base.green() * 3 + warn.green()) / 4,
                                                (base.blue() * 3 + warn.blue()) / 4));
        field->setPalette(palette);
    }
}
