#include "gui/analysis/AnalysisWindow.h"

#include "core/log/Logging.h"
#include "gui/analysis/BandPassAnalysis.h"
#include "gui/analysis/BandStopAnalysis.h"
#include "gui/analysis/HighPassAnalysis.h"
#include "gui/analysis/LowPassAnalysis.h"
#include "gui/analysis/SimplePeakSearchAnalysis.h"
#include "gui/analysis/VSWRAnalysis.h"
#include "gui/app/Vantrel.h"
#include "gui/windows/ScreenFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

AnalysisWindow::AnalysisWindow(Vantrel *mainWindow) : QWidget(mainWindow, Qt::Window), app(mainWindow) {
    setWindowTitle(QStringLiteral("Sweep analysis"));
    setWindowIcon(app->icon);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);

    const std::pair<QString, Analysis *> items[] = {
        {QStringLiteral("Low-pass filter"), new LowPassAnalysis(app)},
        {QStringLiteral("Band-pass filter"), new BandPassAnalysis(app)},
        {QStringLiteral("High-pass filter"), new HighPassAnalysis(app)},
        {QStringLiteral("Band-stop filter"), new BandStopAnalysis(app)},
        {QStringLiteral("Peak search"), new SimplePeakSearchAnalysis(app)},
        {QStringLiteral("VSWR analysis"), new VSWRAnalysis(app)},
    };

    auto *layout = new QVBoxLayout(this);
    auto *selectBox = new QGroupBox(QStringLiteral("Select analysis"));
    auto *selectForm = new QFormLayout(selectBox);
    analysis_list = new QComboBox;
    for (const auto &[text, analysis] : items) {
        analysis->setParent(this);
        analyses.push_back(analysis);
        analysis_list->addItem(text);
    }
    selectForm->addRow(QStringLiteral("Analysis type"), analysis_list);
    btnRunAnalysis = new QPushButton(QStringLiteral("Run analysis"));
    selectForm->addRow(btnRunAnalysis);
    checkbox_run_automatically = new QCheckBox(QStringLiteral("Run automatically"));
    selectForm->addRow(checkbox_run_automatically);
    layout->addWidget(selectBox);

    auto *analysisBox = new QGroupBox(QStringLiteral("Analysis"));
    analysisBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    analysisLayout = new QVBoxLayout(analysisBox);
    analysisLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(analysisBox, 1);

    connect(analysis_list, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AnalysisWindow::updateSelection);
    connect(btnRunAnalysis, &QPushButton::clicked, this, &AnalysisWindow::runAnalysis);
    connect(checkbox_run_automatically, &QCheckBox::toggled, this,
            &AnalysisWindow::toggleAutomaticRun);
    updateSelection();
}

Analysis *AnalysisWindow::analysisAt(int index) const {
    if (index < 0 || size_t(index) >= analyses.size())
        return nullptr;
    return analyses[size_t(index)];
}

namespace {
const vlog::Logger logger("Vantrel.Analysis");
} // namespace

void AnalysisWindow::runAnalysis() {
    if (!current)
        return;
    logger.debug(QStringLiteral("Running %1").arg(analysis_list->currentText()));
    current->runAnalysis();
}

void AnalysisWindow::updateSelection() {
    Analysis *selected = analysisAt(analysis_list->currentIndex());
    if (current && current != selected)
        current->widget()->hide();
    current = selected;
    if (!current)
        return;
    // Placed once; afterwards only shown and hidden, so its settings and results persist.
    if (analysisLayout->indexOf(current->widget()) < 0)
        analysisLayout->addWidget(current->widget());
    current->widget()->show();
    fitToPanel();
}

void AnalysisWindow::fitToPanel() {
    // Hidden panels no longer count, so a large one shown earlier leaves no empty space.
    layout()->invalidate();
    layout()->activate();
    screen_fit::resize(this, sizeHint());
}

void AnalysisWindow::toggleAutomaticRun(bool state) {
    analysis_list->setDisabled(state);
    disconnect(automaticRun);
    if (state)
        automaticRun = connect(app, &Vantrel::dataAvailable, this, &AnalysisWindow::runAnalysis);
}
