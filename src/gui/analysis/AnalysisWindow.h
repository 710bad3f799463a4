// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QScrollArea>
#include <QWidget>

#include <vector>

class Analysis;
class QCheckBox;
class QComboBox;
class QPushButton;
class QVBoxLayout;
class Workbench;

// The analysis panels' holder: as large as the shown panel wants, yet able to shrink to a few
// lines (it scrolls then), so the window can be held to the screen.
class PanelScrollArea : public QScrollArea {
public:
    explicit PanelScrollArea(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// The "Sweep analysis" tool window: picks one of six analyses, each a persistent instance with
// its own panel, and runs it on request or after every data update of the main window.
class AnalysisWindow : public QWidget {
    Q_OBJECT
public:
    AnalysisWindow(Workbench &workbench, QWidget *parent);

    // The selected analysis, or none.
    Analysis *currentAnalysis() const { return current; }
    Analysis *analysisAt(int index) const;

    QComboBox *analysis_list = nullptr;
    QPushButton *btnRunAnalysis = nullptr;
    QCheckBox *checkbox_run_automatically = nullptr;
    // "Filter cutoffs on the nearest point": the filter analyses' crossing rule.
    QCheckBox *checkbox_nearest_point = nullptr;
    PanelScrollArea *panelScroll = nullptr;

public Q_SLOTS:
    void runAnalysis();
    void updateSelection();
    void toggleAutomaticRun(bool state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window's size fitted to the panel shown, held to the screen; without `shrink` (after
    // new results) it only grows, so a size the user chose stays unless it is too small.
    void fitToPanel(bool shrink);

    Workbench &bench;
    std::vector<Analysis *> analyses;
    Analysis *current = nullptr;
    QVBoxLayout *analysisLayout = nullptr;
    QMetaObject::Connection automaticRun;
    bool growQueued = false;
};
