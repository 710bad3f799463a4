#pragma once

#include <QMetaObject>
#include <QWidget>

#include <vector>

class Analysis;
class QCheckBox;
class QComboBox;
class QPushButton;
class QVBoxLayout;
class Vantrel;

// The "Sweep analysis" tool window: picks one of six analyses, each a persistent instance with
// its own panel, and runs it on request or after every data update of the main window.
class AnalysisWindow : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisWindow(Vantrel *app);

    // The selected analysis, or none.
    Analysis *currentAnalysis() const { return current; }
    Analysis *analysisAt(int index) const;

    QComboBox *analysis_list = nullptr;
    QPushButton *btnRunAnalysis = nullptr;
    QCheckBox *checkbox_run_automatically = nullptr;

public Q_SLOTS:
    void runAnalysis();
    void updateSelection();
    void toggleAutomaticRun(bool state);

private:
    // The window's size fitted to the panel shown, held to the screen.
    void fitToPanel();

    Vantrel *app;
    std::vector<Analysis *> analyses;
    Analysis *current = nullptr;
    QVBoxLayout *analysisLayout = nullptr;
    QMetaObject::Connection automaticRun;
};
