// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/analysis/FilterAnalysisBase.h"

#include "gui/markers/Marker.h"
#include "gui/workbench/Workbench.h"

#include <QFormLayout>
#include <QLabel>

// Builds the result form for one filter kind and refills it on each run. The labels are created
// once, here, and `runAnalysis` then clears them, has `analyseFilter` compute the texts from a
// copy of the sweep, hands those to the labels and moves markers last. Low-pass and high-pass get
// a single edge block, the other kinds a centre block and two edges. `runAnalysis` must branch on
// the same test as this constructor, since the labels of the other branch are never created.
FilterAnalysisBase::FilterAnalysisBase(Workbench &bench, FilterKind filterKind)
    : Analysis(bench)
    , kind(filterKind) {
    auto *form = new QFormLayout(panel);
    auto *title = new QLabel(filterTitle(kind));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    form->addRow(title);
    if (kind != FilterKind::BandStop) {
        // Read once: a marker renamed later does not change this hint.
        const QString name =
            bench.markers().isEmpty() ? QStringLiteral("Marker 1") : bench.markers().first()->name;
        form->addRow(new QLabel(QStringLiteral("Please place ") + name +
                                QStringLiteral(" in the filter passband.")));
    }
    result_label = resultLabel(form, QStringLiteral("Result:"));
    if (kind == FilterKind::LowPass || kind == FilterKind::HighPass) {
        edge = addEdge(form);
        return;
    }
    form->addRow(new QLabel);
    center_frequency_label = resultLabel(form, QStringLiteral("Center frequency:"));
    bandwidth_label = resultLabel(form, QStringLiteral("Bandwidth (-3 dB):"));
    quality_label = resultLabel(form, QStringLiteral("Quality factor:"));
    bandwidth6_label = resultLabel(form, QStringLiteral("Bandwidth (-6 dB):"));
    form->addRow(new QLabel);
    form->addRow(new QLabel(QStringLiteral("Lower side:")));
    lower = addEdge(form);
    form->addRow(new QLabel);
    form->addRow(new QLabel(QStringLiteral("Upper side:")));
    upper = addEdge(form);
}

QLabel *FilterAnalysisBase::resultLabel(QFormLayout *form, const QString &text) {
    auto *label = new QLabel;
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(text, label);
    // Being in `results` is what lets `reset` clear a label; titles and spacers stay out and keep
    // their text.
    results.append(label);
    return label;
}

FilterAnalysisBase::EdgeLabels FilterAnalysisBase::addEdge(QFormLayout *form) {
    EdgeLabels e;
    e.cutoff = resultLabel(form, QStringLiteral("Cutoff frequency:"));
    e.point6 = resultLabel(form, QStringLiteral("-6 dB point:"));
    e.point60 = resultLabel(form, QStringLiteral("-60 dB point:"));
    // Both roll-off rows carry the same caption, so their order tells them apart: per octave, then
    // per decade.
    e.rolloffOctave = resultLabel(form, QStringLiteral("Roll-off:"));
    e.rolloffDecade = resultLabel(form, QStringLiteral("Roll-off:"));
    return e;
}

void FilterAnalysisBase::reset() {
    for (QLabel *label : qAsConst(results))
        label->clear();
}

void FilterAnalysisBase::show(const EdgeLabels &labels, const FilterSide &side) {
    labels.cutoff->setText(side.cutoff);
    labels.point6->setText(side.point6);
    labels.point60->setText(side.point60);
    labels.rolloffOctave->setText(side.rolloffOctave);
    labels.rolloffDecade->setText(side.rolloffDecade);
}

void FilterAnalysisBase::runAnalysis() {
    reset();
    QStringList names;
    // In list order, so a name's position is also the index `moveMarker` takes.
    for (const Marker *m : qAsConst(bench.markers()))
        names << m->name;
    FilterResult r;
    {
        // One consistent pair of lists, and no marker moved while the lock is held.
        const Sweep sweep = takeSweep();
        // The location is -1 without markers or when marker 1 lies past the list, such as location
        // 150 in a sweep of 101 points.
        r = analyseFilter(kind, sweep.s11, sweep.s21, sweep.marker1Location, names, rule);
    }
    result_label->setText(r.result);
    if (kind == FilterKind::LowPass || kind == FilterKind::HighPass) {
        show(edge, r.side);
    } else {
        center_frequency_label->setText(r.centerFrequency);
        bandwidth_label->setText(r.bandwidth3);
        quality_label->setText(r.qualityFactor);
        bandwidth6_label->setText(r.bandwidth6);
        show(lower, r.lower);
        show(upper, r.upper);
    }
    // With two markers, a move for index 2 is dropped by `moveMarker`. The field shows plain
    // digits, such as 14200000.
    for (const MarkerMove &move : r.moves)
        moveMarker(move.marker, move.freqHz, QString::number(move.freqHz));
}
