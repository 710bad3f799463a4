// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/analysis/VSWRAnalysis.h"

#include "core/analysis/VswrSections.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>

namespace {
// Fills a form panel with a VSWR limit and the rows computed from S11. The constructor lays out
// the fixed rows and records the index of the last one, which runAnalysis uses to tell results
// from settings.
QFrame *separator() {
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
} // namespace

VSWRAnalysis::VSWRAnalysis(Workbench &bench)
    : Analysis(bench) {
    layout = new QFormLayout(panel);
    layout->addRow(new QLabel(QStringLiteral("<b>Settings</b>")));
    input_vswr_limit = new QDoubleSpinBox;
    input_vswr_limit->setDecimals(2);
    input_vswr_limit->setRange(1.0, 25.0);
    input_vswr_limit->setSingleStep(0.1);
    input_vswr_limit->setValue(1.5);
    layout->addRow(QStringLiteral("VSWR limit"), input_vswr_limit);
    layout->addRow(separator());
    layout->addRow(new QLabel(QStringLiteral("<b>Results</b>")));
    resultsHeaderRow = layout->rowCount() - 1;
}

void VSWRAnalysis::runAnalysis() {
    std::vector<PanelRow> rows;
    {
        // The sweep is destroyed at the end of this block, before the widgets are rebuilt; only
        // the rows outlive it.
        const Sweep sweep = takeSweep();
        rows = vswrRows(sweep.s11, input_vswr_limit->value());
    }
    // The fixed rows are 0 to 3, so resultsHeaderRow is 3 and removal ends at four rows. removeRow
    // also deletes the row's widgets.
    while (layout->rowCount() > resultsHeaderRow + 1)
        layout->removeRow(layout->rowCount() - 1);
    for (const PanelRow &row : rows) {
        switch (row.kind) {
        case PanelRow::Text:
            layout->addRow(new QLabel(row.label));
            break;
        case PanelRow::Field:
            layout->addRow(row.label, new QLabel(row.value));
            break;
        case PanelRow::Separator:
            layout->addRow(separator());
            break;
        }
    }
}
