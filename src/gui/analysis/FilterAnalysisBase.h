// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/FilterAnalysis.h"
#include "gui/analysis/Analysis.h"

class QFormLayout;
class QLabel;

// The panel and run of the four filter analyses: a form of result labels filled from the
// core computation, markers moved to what it found.
class FilterAnalysisBase : public Analysis {
    Q_OBJECT
public:
    FilterAnalysisBase(Workbench &bench, FilterKind kind);

    void runAnalysis() override;
    void reset() override;

    struct EdgeLabels {
        QLabel *cutoff = nullptr;
        QLabel *point6 = nullptr;
        QLabel *point60 = nullptr;
        QLabel *rolloffOctave = nullptr;
        QLabel *rolloffDecade = nullptr;
    };

    const FilterKind kind;
    // Where crossings go (between points unless the analysis window says otherwise).
    CrossingRule rule = CrossingRule::BetweenPoints;
    QLabel *result_label = nullptr;
    QLabel *center_frequency_label = nullptr; // band analyses
    QLabel *bandwidth_label = nullptr;
    QLabel *quality_label = nullptr;
    QLabel *bandwidth6_label = nullptr;
    EdgeLabels edge;  // low and high pass
    EdgeLabels lower; // band analyses
    EdgeLabels upper;

private:
    QLabel *resultLabel(QFormLayout *form, const QString &text);
    EdgeLabels addEdge(QFormLayout *form);
    static void show(const EdgeLabels &labels, const FilterSide &side);
    QList<QLabel *> results;
};
