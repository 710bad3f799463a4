// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/analysis/AnalysisWindow.h"
#include "gui/analysis/FilterAnalysisBase.h"

#include "core/log/Logging.h"
#include "gui/analysis/BandPassAnalysis.h"
#include "gui/analysis/BandStopAnalysis.h"
#include "gui/analysis/HighPassAnalysis.h"
#include "gui/analysis/LowPassAnalysis.h"
#include "gui/analysis/SimplePeakSearchAnalysis.h"
#include "gui/analysis/VSWRAnalysis.h"
#include "gui/widgets/ScreenFit.h"
#include "gui/workbench/Workbench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QIcon>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

PanelScrollArea::PanelScrollArea(QWidget *parent)
    : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
}

QSize PanelScrollArea::sizeHint() const {
    const int f = 2 * frameWidth();
    return (widget() ? widget()->sizeHint() : QSize()) + QSize(f, f);
}

QSize PanelScrollArea::minimumSizeHint() const {
    const int f = 2 * frameWidth();
    const int width = widget() ? widget()->minimumSizeHint().width() : 0;
    return {width + f, 4 * fontMetrics().height() + f};
}

AnalysisWindow::AnalysisWindow(Workbench &workbench, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , bench(workbench) {
    setWindowTitle(QStringLiteral("Sweep analysis"));
    setWindowIcon(bench.icon());
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);

    const std::pair<QString, Analysis *> items[] = {
        {QStringLiteral("Low-pass filter"), new LowPassAnalysis(bench)},
        {QStringLiteral("Band-pass filter"), new BandPassAnalysis(bench)},
        {QStringLiteral("High-pass filter"), new HighPassAnalysis(bench)},
        {QStringLiteral("Band-stop filter"), new BandStopAnalysis(bench)},
        {QStringLiteral("Peak search"), new SimplePeakSearchAnalysis(bench)},
        {QStringLiteral("VSWR analysis"), new VSWRAnalysis(bench)},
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
    // Unchecked, filter crossings are placed between the two points around them.
    checkbox_nearest_point = new QCheckBox(QStringLiteral("Filter cutoffs on the nearest point"));
    selectForm->addRow(checkbox_nearest_point);
    layout->addWidget(selectBox);

    auto *analysisBox = new QGroupBox(QStringLiteral("Analysis"));
    analysisBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *boxLayout = new QVBoxLayout(analysisBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // A panel taller than the screen scrolls inside the box.
    panelScroll = new PanelScrollArea;
    auto *panels = new QWidget;
    analysisLayout = new QVBoxLayout(panels);
    analysisLayout->setContentsMargins(0, 0, 0, 0);
    panelScroll->setWidget(panels);
    // Results that change a panel's size (rows added, longer texts) refit the window.
    panels->installEventFilter(this);
    panels->setAutoFillBackground(false); // the box's own colour shows through
    boxLayout->addWidget(panelScroll);
    layout->addWidget(analysisBox, 1);

    connect(analysis_list, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AnalysisWindow::updateSelection);
    connect(btnRunAnalysis, &QPushButton::clicked, this, &AnalysisWindow::runAnalysis);
    connect(checkbox_run_automatically, &QCheckBox::toggled, this,
            &AnalysisWindow::toggleAutomaticRun);
    connect(checkbox_nearest_point, &QCheckBox::toggled, this, [this](bool nearest) {
        for (Analysis *a : analyses)
            if (auto *filter = qobject_cast<FilterAnalysisBase *>(a))
                filter->rule = nearest ? CrossingRule::NearestPoint : CrossingRule::BetweenPoints;
    });
    updateSelection();
}

// Gives null for an index outside the list, such as the -1 a combo box reports when nothing is
// selected.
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
    fitToPanel(true);
}

bool AnalysisWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == panelScroll->widget() && event->type() == QEvent::LayoutRequest && !growQueued) {
        // Once the panel has laid itself out anew.
        growQueued = true;
        QTimer::singleShot(0, this, [this] {
            growQueued = false;
            fitToPanel(false);
        });
    }
    return QWidget::eventFilter(watched, event);
}

void AnalysisWindow::fitToPanel(bool shrink) {
    // Hidden panels no longer count, so a large one shown earlier leaves no empty space.
    // New results relayout their panel on the next event round: do it now, so the size below
    // is the panel's new one. Then every level up to the window drops its cached size.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget *w = panelScroll->widget(); w && w != this; w = w->parentWidget()) {
        if (w->layout())
            w->layout()->invalidate();
        w->updateGeometry();
    }
    layout()->invalidate();
    layout()->activate();
    QSize wanted = sizeHint();
    // Held to the screen, a panel that does not fit scrolls: room for the bar beside it.
    if (screen_fit::within(this, wanted).height() < wanted.height())
        wanted.rwidth() += panelScroll->verticalScrollBar()->sizeHint().width();
    if (!shrink)
        wanted = wanted.expandedTo(size());
    screen_fit::resize(this, wanted);
}

void AnalysisWindow::toggleAutomaticRun(bool state) {
    analysis_list->setDisabled(state);
    disconnect(automaticRun);
    if (state)
        automaticRun = bench.whenDataShown(this, [this] { runAnalysis(); });
}
