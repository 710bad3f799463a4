// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's charts: creation, lists, the default grid, data delivery and pop-outs.
#include "GuiTestApp.h"
#include "QtPrinters.h"

#include "gui/charts/TDRChart.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/Vantrel.h"
#include "gui/charts/ChartCatalog.h"
#include "gui/charts/CombinedLogMagChart.h"
#include "gui/charts/LogMagChart.h"
#include "gui/charts/MagnitudeChart.h"
#include "gui/charts/PolarChart.h"
#include "gui/charts/SmithChart.h"
#include "gui/markers/Marker.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks how the main window's ChartBoard builds, lists, places and feeds its charts. The fixture
// makes a fresh window for each test; a test stores a sweep with saveData(), calls dataUpdated()
// to pass it on, and then reads the charts' own lists. The port lists say which charts belong
// together, while subscribing_charts holds those that receive data, titles and references,
// pop-outs included. names() turns a list into texts, so a failed comparison shows which chart is
// missing or out of order.
QStringList names(const QList<Chart *> &charts) {
    QStringList out;
    for (const Chart *c : charts)
        out << c->name;
    return out;
}

// Points start at 1 MHz and lie 100 kHz apart, so 101 of them end at 11 MHz. The frequency is
// computed in int, which holds up to about 21,000 points.
DatapointList sweepOf(int n, double re) {
    DatapointList list;
    for (int i = 0; i < n; ++i)
        list.emplace_back(1000000 + 100000 * i, re, 0.1);
    return list;
}

class MainWindowCharts : public testing::Test {
protected:
    // The stored settings are cleared before the window is built, because it reads them while it
    // is constructed. endProcess is replaced so that closing the window cannot end the test
    // program.
    void SetUp() override {
        clearVantrelSettings();
        w = std::make_unique<Vantrel>();
        w->endProcess = [] {};
    }
    std::unique_ptr<Vantrel> w;
};

TEST_F(MainWindowCharts, ListsInTheOrderTheGridShows) {
    EXPECT_EQ(names(w->chartBoard->s11charts),
              QStringList({"S11 Smith Chart", "S11 Return Loss", "|S11|", "S11 |Z|", "S11 Phase",
                           "S11 Group Delay", "S11 VSWR", "S11 R+jX", "S11 Quality Factor",
                           "S11 Real/Imaginary", "S11 Serial C", "S11 Serial L",
                           "S11 R/\u03c9 & X/\u03c9"}));
    EXPECT_EQ(names(w->chartBoard->s21charts),
              QStringList({"S21 Polar Plot", "S21 Gain", "|S21|", "S21 Phase", "S21 Group Delay",
                           "S21 Real/Imaginary"}));
    EXPECT_EQ(names(w->chartBoard->s22charts), QStringList({"S22 Smith Chart", "S22 Return Loss"}));
    EXPECT_EQ(names(w->chartBoard->s12charts), QStringList({"S12 Gain"}));
    EXPECT_EQ(names(w->chartBoard->combinedCharts), QStringList({"S11 & S21 LogMag"}));
    // This compares pointers, not names: the selectable list must hold the very same chart
    // objects, port by port, with the TDR chart last.
    EXPECT_EQ(w->chartBoard->selectable_charts,
              w->chartBoard->s11charts + w->chartBoard->s21charts + w->chartBoard->s22charts +
                  w->chartBoard->s12charts + w->chartBoard->combinedCharts +
                  QList<Chart *>{w->chartBoard->tdr_mainwindow_chart});
    // The command-line tool offers the same charts by the same names, in the same order.
    EXPECT_EQ(names(w->chartBoard->selectable_charts), chart_catalog::names());
    // Comparing addresses shows that the charts look at the window's own marker list and not at a
    // copy, which would miss later changes.
    for (Chart *c : w->chartBoard->subscribing_charts)
        EXPECT_EQ(&c->markers(), &w->markers) << c->name.toStdString();
}

TEST_F(MainWindowCharts, DefaultGridHoldsFourChartsAndTwoEmptyCells) {
    // The casts bring both sides to QWidget pointers, so charts of different classes and an empty
    // cell compare alike.
    const auto at = [&](int r, int c) -> QWidget * {
        return static_cast<QWidget *>(w->chartBoard->chartAt(r, c));
    };
    EXPECT_EQ(at(0, 0), static_cast<QWidget *>(w->chartBoard->s11SmithChart));
    EXPECT_EQ(at(0, 1), static_cast<QWidget *>(w->chartBoard->s11LogMag));
    EXPECT_EQ(at(1, 0), static_cast<QWidget *>(w->chartBoard->s21PolarChart));
    EXPECT_EQ(at(1, 1), static_cast<QWidget *>(w->chartBoard->s21LogMag));
    EXPECT_EQ(at(0, 2), nullptr);
    EXPECT_EQ(at(1, 2), nullptr);
    // A child widget counts as visible only once its window is shown. s11Mag exists and can be
    // selected, but has no cell in the default grid.
    w->show();
    EXPECT_TRUE(w->chartBoard->s11SmithChart->isVisible());
    EXPECT_FALSE(w->chartBoard->s11Mag->isVisible());
    w->hide();
}

TEST_F(MainWindowCharts, SweepsAndReferencesReachTheirCharts) {
    w->saveData(sweepOf(11, 0.5), sweepOf(11, 0.2), QStringLiteral("test"));
    w->dataUpdated();
    EXPECT_EQ(w->chartBoard->s11LogMag->data().size(), 11u);
    EXPECT_EQ(w->chartBoard->s11LogMag->data()[0].re, 0.5);
    EXPECT_EQ(w->chartBoard->s21LogMag->data()[0].re, 0.2);
    // One shared list serves all S11 charts.
    EXPECT_EQ(w->chartBoard->s11LogMag->dataPtr(), w->chartBoard->s11SmithChart->dataPtr());
    auto *combined = static_cast<CombinedLogMagChart *>(w->chartBoard->combinedCharts[0]);
    EXPECT_EQ(combined->data()[0].re, 0.5);
    EXPECT_EQ(combined->data21()[0].re, 0.2);

    // The S11 reference has 5 points and no S21 list is given, so the S21 charts take the 11
    // points of the current sweep instead.
    w->setReference(sweepOf(5, 0.9), {});
    EXPECT_EQ(w->chartBoard->s11SmithChart->reference().size(), 5u);
    EXPECT_EQ(w->chartBoard->s21PolarChart->reference().size(), 11u); // the current S21 sweep
    EXPECT_EQ(combined->reference21().size(), 11u);
    w->resetReference();
    // The reset must clear both ports, also the S21 reference that came from the sweep. The
    // combined chart keeps that one in a second list, which is checked separately.
    for (Chart *c : w->chartBoard->subscribing_charts)
        EXPECT_TRUE(c->reference().empty()) << c->name.toStdString();
    EXPECT_TRUE(combined->reference21().empty());

    w->setSweepTitle(QStringLiteral("Antenna A"));
    for (Chart *c : w->chartBoard->subscribing_charts)
        EXPECT_EQ(c->sweepTitle, "Antenna A");
}

TEST_F(MainWindowCharts, PopoutMakesAnIndependentSubscribedWindow) {
    const int before = w->chartBoard->subscribing_charts.size();
    w->chartBoard->popoutChart(w->chartBoard->s11LogMag);
    // Popping out the same chart twice must give two separate windows, not raise the first one
    // again.
    w->chartBoard->popoutChart(w->chartBoard->s11LogMag);
    ASSERT_EQ(w->chartBoard->subscribing_charts.size(), before + 2);
    // New subscribers are appended, so the last two entries are the pop-outs in the order they
    // were made.
    Chart *first = w->chartBoard->subscribing_charts[w->chartBoard->subscribing_charts.size() - 2];
    Chart *second = w->chartBoard->subscribing_charts.last();
    EXPECT_NE(first, second);
    // A pop-out joins the list of its source's port. Without that it would miss the S11 sweep sent
    // below.
    for (Chart *c : {first, second}) {
        EXPECT_TRUE(c->isPopout);
        EXPECT_TRUE(c->isWindow());
        EXPECT_TRUE(c->isVisible());
        EXPECT_EQ(c->windowTitle(), "S11 Return Loss");
        EXPECT_TRUE(w->chartBoard->s11charts.contains(c));
        EXPECT_FALSE(w->chartBoard->s21charts.contains(c));
    }
    w->saveData(sweepOf(7, 0.5), {}, QStringLiteral("test"));
    w->dataUpdated();
    EXPECT_EQ(first->data().size(), 7u);
    EXPECT_EQ(second->data().size(), 7u);
    // A pop-out of a pop-out is subscribed as well.
    QObject::connect(first, &Chart::popoutRequested, [](Chart *) {});
    // The signal is emitted directly in place of using the menu. Sender and receiver share a
    // thread, so the new pop-out is already counted on the next line.
    Q_EMIT first->popoutRequested(first);
    EXPECT_EQ(w->chartBoard->subscribing_charts.size(), before + 3);
    // Pop-outs are windows of their own and would otherwise stay on the screen.
    for (Chart *c : w->chartBoard->subscribing_charts)
        c->hide();
}

TEST_F(MainWindowCharts, CopyOfTheCombinedChartJoinsItsList) {
    // copyChart() alone makes a chart that is no pop-out. It must still join the combined list,
    // because that is how it gets S21 data as well as S11.
    Chart *copy = w->chartBoard->copyChart(w->chartBoard->combinedLogMag);
    EXPECT_TRUE(w->chartBoard->combinedCharts.contains(copy));
    EXPECT_FALSE(copy->isPopout);
    w->saveData(sweepOf(3, 0.5), sweepOf(3, 0.1), QStringLiteral("test"));
    w->dataUpdated();
    EXPECT_EQ(static_cast<CombinedLogMagChart *>(copy)->data21().size(), 3u);
}

TEST_F(MainWindowCharts, MarkerMovesRepaintAndChartsMoveMarkers) {
    w->saveData(sweepOf(101, 0.5), sweepOf(101, 0.2), QStringLiteral("test"));
    w->dataUpdated();
    w->show();
    LogMagChart *chart = w->chartBoard->s11LogMag;
    (void)chart->grab();
    // The margins and width are read after grab() has painted the chart. Half the plot width
    // points at the middle of the sweep: index 50 of 101, at 1 MHz + 50 * 100 kHz = 6 MHz.
    const QPoint at(chart->leftMargin + chart->chartWidth / 2, chart->topMargin + 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &press);
    EXPECT_EQ(w->markers[0]->location, 50); // through markerUpdated
    EXPECT_EQ(w->markers[0]->fieldText(QStringLiteral("actualfreq")), "6.00000 MHz");
    w->hide();
}

} // namespace
