// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/analysis/SimplePeakSearchAnalysis.h"

#include "core/analysis/PeakSearch.h"
#include "core/rf/RFTools.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>

namespace {
// Looks up the highest or lowest value of a chosen quantity in the sweep. The constructor builds
// the form and checks a default button in both groups, so runAnalysis() finds a valid choice from
// the start. runAnalysis() hands the sweep and the choices to peakSearch(), writes the returned
// texts into the result labels and, if asked, moves a marker to the peak.
QFrame *separator() {
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
} // namespace

SimplePeakSearchAnalysis::SimplePeakSearchAnalysis(Workbench &bench)
    : Analysis(bench) {
    auto *form = new QFormLayout(panel);
    form->addRow(new QLabel(QStringLiteral("<b>Settings</b>")));

    rbtn_data_vswr = new QRadioButton(QStringLiteral("VSWR"));
    rbtn_data_resistance = new QRadioButton(QStringLiteral("Resistance"));
    rbtn_data_reactance = new QRadioButton(QStringLiteral("Reactance"));
    rbtn_data_s21_gain = new QRadioButton(QStringLiteral("S21 Gain"));
    sourceGroup = new QButtonGroup(this);
    // The ids 0 to 3 follow the order of this list, and runAnalysis() casts the checked id to
    // PeakSource. The list therefore has to keep that enumeration's order; S21 gain is id 3.
    int id = 0;
    for (QRadioButton *b :
         {rbtn_data_vswr, rbtn_data_resistance, rbtn_data_reactance, rbtn_data_s21_gain})
        sourceGroup->addButton(b, id++);
    rbtn_data_s21_gain->setChecked(true);
    form->addRow(QStringLiteral("Data source"), rbtn_data_vswr);
    form->addRow(QString(), rbtn_data_resistance);
    form->addRow(QString(), rbtn_data_reactance);
    form->addRow(QString(), rbtn_data_s21_gain);
    form->addRow(separator());

    rbtn_peak_positive = new QRadioButton(QStringLiteral("Highest value"));
    rbtn_peak_negative = new QRadioButton(QStringLiteral("Lowest value"));
    // A second group, because radio buttons under one parent would otherwise exclude each other
    // across both choices.
    peakGroup = new QButtonGroup(this);
    peakGroup->addButton(rbtn_peak_positive);
    peakGroup->addButton(rbtn_peak_negative);
    rbtn_peak_positive->setChecked(true);
    form->addRow(QStringLiteral("Peak type"), rbtn_peak_positive);
    form->addRow(QString(), rbtn_peak_negative);
    form->addRow(separator());

    checkbox_move_marker = new QCheckBox;
    form->addRow(QStringLiteral("Move marker to peak"), checkbox_move_marker);
    form->addRow(separator());

    form->addRow(new QLabel(QStringLiteral("<b>Results</b>")));
    peak_frequency = new QLabel;
    peak_value = new QLabel;
    form->addRow(QStringLiteral("Peak frequency:"), peak_frequency);
    form->addRow(QStringLiteral("Peak value:"), peak_value);
}

void SimplePeakSearchAnalysis::runAnalysis() {
    // Declared outside the block: the sweep is dropped at its end, the result is still needed.
    PeakResult r;
    {
        const Sweep sweep = takeSweep();
        r = peakSearch(sweep.s11, sweep.s21, PeakSource(sourceGroup->checkedId()),
                       rbtn_peak_positive->isChecked());
    }
    // Without a peak the labels and the marker stay as they were.
    if (!r.found)
        return;
    peak_frequency->setText(r.frequencyText);
    peak_value->setText(r.valueText);
    // Index 0 is marker 1.
    if (checkbox_move_marker->isChecked())
        moveMarker(0, r.freqHz, RFTools::formatFrequency(double(r.freqHz)));
}
