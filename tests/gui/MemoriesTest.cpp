// SPDX-License-Identifier: GPL-3.0-or-later
// Trace memories through the main window and its charts: stored sweeps drawn in their colour,
// named in the legend (also when outside the shown range), hidden by their box, Data / Memory
// and Data - Memory on the charts, the hold traces, and the reference as memory 1.
#include "GuiTestApp.h"
#include "QtPrinters.h"
#include "SweepSteps.h"

#include "gui/app/ChartBoard.h"
#include "gui/app/MemoriesWindow.h"
#include "gui/app/TraceMemories.h"
#include "gui/app/Vantrel.h"
#include "gui/charts/ChartCatalog.h"
#include "gui/charts/LogMagChart.h"
#include "gui/charts/MagnitudeChart.h"

#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Holds folded hand-over by hand-over with the range each changed equal holds folded with
// the whole lists each time.
TEST(Memories, HoldsFoldedByTheChangedRangeEqualWholeFolds) {
    TraceMemories byChange, whole;
    // Both objects get the same holds in the same order, so equal indexes below mean the same kind
    // of hold.
    for (TraceMemories *m : {&byChange, &whole}) {
        m->setHold(TraceMemories::Kind::MinHold, true);
        m->setHold(TraceMemories::Kind::MaxHold, true);
    }
    for (const SweepStep &step : sweepSteps(6, 13)) {
        SCOPED_TRACE(step.name);
        byChange.updateHolds(step.s11, step.s21, step.change);
        whole.updateHolds(step.s11, step.s21);
        // Stops here on a mismatch, since the loop below indexes both lists with one counter.
        ASSERT_EQ(byChange.memories().size(), whole.memories().size());
        for (int k = 0; k < whole.memories().size(); ++k) {
            const auto &a = byChange.memories()[k], &b = whole.memories()[k];
            ASSERT_EQ(a.s11.size(), b.s11.size());
            for (size_t i = 0; i < a.s11.size(); ++i) {
                EXPECT_EQ(a.s11[i].freq, b.s11[i].freq);
                // NaN is not equal to itself, so two missing points would fail a plain comparison.
                // Two points that are both not finite therefore count as equal.
                EXPECT_TRUE(a.s11[i] == b.s11[i] || (!a.s11[i].finite() && !b.s11[i].finite()))
                    << i;
                EXPECT_TRUE(a.s21[i] == b.s21[i] || (!a.s21[i].finite() && !b.s21[i].finite()))
                    << i;
            }
        }
    }
}

// A sweep of constant level: 21 points, 1 MHz apart, from 10 to 30 MHz by default. The level
// becomes a real amplitude, so -20 dB gives 0.1, and a NaN level gives a sweep of missing points.
DatapointList flat(double db, int64_t startHz = 10000000, int n = 21) {
    DatapointList list;
    for (int i = 0; i < n; ++i)
        list.emplace_back(startHz + int64_t(i) * 1000000, std::pow(10.0, db / 20.0), 0.0);
    return list;
}

class MemoriesTest : public testing::Test {
protected:
    void SetUp() override {
        clearVantrelSettings();
        w = std::make_unique<Vantrel>();
        w->endProcess = [] {};
        // Keeps only the titles, so a test can check the reason given for a refusal.
        w->warningPresenter = [this](const QString &title, const QString &) { warnings << title; };
    }
    // Stands for one finished sweep. The data has to be saved before dataUpdated passes it on, and
    // storeMemory then keeps the sweep shown last.
    void show(const DatapointList &s11, const DatapointList &s21) {
        w->saveData(s11, s21, QStringLiteral("test"));
        w->dataUpdated();
    }
    LogMagChart *gain() { return w->chartBoard->s21LogMag; }
    std::unique_ptr<Vantrel> w;
    QStringList warnings;
};

// Only exact matches count, so a pixel blended with another colour is left out.
int countColour(const QImage &image, const QColor &c) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == c;
    return n;
}

TEST_F(MemoriesTest, StoredMemoryIsDrawnNamedAndHidden) {
    show(flat(-20), flat(-7));
    ASSERT_EQ(w->storeMemory("Filter A"), 0);
    // The memory must keep its -7 dB while the live trace moves to -3 dB.
    show(flat(-10), flat(-3));
    const QColor colour = w->memories->memories()[0].color;
    ASSERT_EQ(gain()->memoryTraces().size(), 1);
    EXPECT_EQ(gain()->memoryTraces()[0].name, "Filter A");
    gain()->setFixedValues(false);
    // Rendering comes before the position lookups below, because it sets the range they are worked
    // out from.
    QImage image = chart_catalog::render(gain(), QSize(400, 300));
    EXPECT_GT(countColour(image, colour), 20); // the trace and its swatch
    // The memory's row: -7 dB, below the live trace at -3 dB (the automatic range follows the
    // sweep).
    const int row = gain()->getYPosition(flat(-7)[10]);
    const int x = gain()->getXPosition(flat(-7)[10]);
    ASSERT_TRUE(row > 0 && row < image.height());
    bool at = false;
    // Two rows either way allow for rounding to whole pixels.
    for (int dy = -2; dy <= 2; ++dy)
        at = at || image.pixelColor(x, row + dy) == colour;
    EXPECT_TRUE(at);
    EXPECT_EQ(ChartLegend::lines(*gain(), gain()->memoryTraces(), gain()->mathText()),
              QStringList{"Filter A"});
    w->setMemoryVisible(0, false);
    EXPECT_TRUE(gain()->memoryTraces().isEmpty());
    image = chart_catalog::render(gain(), QSize(400, 300));
    EXPECT_EQ(countColour(image, colour), 0);
}

TEST_F(MemoriesTest, AMemoryOutsideTheRangeSaysSo) {
    // The stored sweep covers 500 to 520 MHz and the next one 10 to 30 MHz, so they do not overlap
    // at all.
    show(flat(-5, 500000000), flat(-5, 500000000));
    w->storeMemory("High band");
    show(flat(-3), flat(-3));
    chart_catalog::render(gain(), QSize(400, 300)); // sets the shown range
    EXPECT_EQ(ChartLegend::lines(*gain(), gain()->memoryTraces(), QString()),
              QStringList{"High band (outside the shown range)"});
}

TEST_F(MemoriesTest, TraceMathOnTheCharts) {
    show(flat(-20), flat(-6));
    w->storeMemory();
    show(flat(-10), flat(-3));
    struct Case {
        const char *name;
        Chart *chart;
        FrequencyChart::TraceMath math;
        double expected; // the value the chart's data has at every point
        bool decibel;
        QString legend;
    };
    MagnitudeChart *mag = w->chartBoard->s21Mag;
    // The amplitudes are about 0.708 and 0.501, so the linear chart gives a difference of 0.207
    // and a ratio of 1.413. On the gain chart both modes give -3 - (-6) = 3 dB, because
    // subtracting decibels is the same as dividing amplitudes.
    const double a = std::pow(10.0, -3 / 20.0), b = std::pow(10.0, -6 / 20.0);
    const std::vector<Case> cases = {
        {"dB minus memory", gain(), FrequencyChart::TraceMath::DataMinusMemory, 3.0, true,
         "Data - Memory 2"},
        {"dB over memory", gain(), FrequencyChart::TraceMath::DataOverMemory, 3.0, true,
         "Data / Memory 2"},
        {"linear minus memory", mag, FrequencyChart::TraceMath::DataMinusMemory, a - b, false,
         "Data - Memory 2"},
        {"linear over memory", mag, FrequencyChart::TraceMath::DataOverMemory, a / b, false,
         "Data / Memory 2"},
        {"back to data", gain(), FrequencyChart::TraceMath::Data, -3.0, true, ""},
    };
    for (const Case &c : cases) {
        // The cast is unchecked, so a chart added to the table must be a FrequencyChart.
        auto *f = static_cast<FrequencyChart *>(c.chart);
        f->setTraceMath(c.math);
        ASSERT_EQ(c.chart->data().size(), 21u) << c.name;
        const Datapoint &p = c.chart->data()[5];
        const double value = c.decibel ? p.gain() : std::abs(p.z());
        EXPECT_NEAR(value, c.expected, 1e-9) << c.name;
        EXPECT_EQ(f->mathText(), c.legend) << c.name;
        // Back to plain data, so that no case starts from the math of the one before.
        f->setTraceMath(FrequencyChart::TraceMath::Data);
    }
    // As pixels: the S21 gain chart draws Data / Memory (+3 dB) in the sweep colour.
    gain()->setSweepColor(QColor(200, 100, 0));
    gain()->setTraceMath(FrequencyChart::TraceMath::DataOverMemory);
    const QImage image = chart_catalog::render(gain(), QSize(400, 300));
    const int x = gain()->getXPosition(gain()->data()[10]);
    const int y = gain()->getYPosition(gain()->data()[10]);
    // Turns the row back into a value. A row covers a span of levels, hence the wide tolerance.
    EXPECT_NEAR(gain()->valueAtPosition(y)[0], 3.0, 0.5);
    bool drawn = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            drawn = drawn || image.pixelColor(x + dx, y + dy) == QColor(200, 100, 0);
    EXPECT_TRUE(drawn);
    gain()->setTraceMath(FrequencyChart::TraceMath::Data);
    // Without a memory shown, the chart says so and shows the data.
    w->setMemoryVisible(0, false);
    gain()->setTraceMath(FrequencyChart::TraceMath::DataOverMemory);
    EXPECT_EQ(gain()->mathText(), "Data / Memory: no memory shown, data as measured");
    EXPECT_NEAR(gain()->data()[0].gain(), -3.0, 1e-9);
}

TEST_F(MemoriesTest, HoldTracesAndLimits) {
    // Holds are switched on before the first sweep, so they see all four levels, the last of which
    // is missing throughout.
    w->memories->setHold(TraceMemories::Kind::MinHold, true);
    w->memories->setHold(TraceMemories::Kind::MaxHold, true);
    for (double db : {-10.0, -3.0, -20.0, std::nan("")})
        show(flat(-1), flat(db));
    const auto &m = w->memories->memories();
    ASSERT_EQ(m.size(), 2);
    EXPECT_NEAR(m[0].s21[3].gain(), -20.0, 1e-9); // min hold
    EXPECT_NEAR(m[1].s21[3].gain(), -3.0, 1e-9);  // max hold: a missing point never wins
    w->memories->resetHolds();
    show(flat(-1), flat(-7));
    // Without the reset the max hold would still read -3 dB, as -7 dB is lower.
    EXPECT_NEAR(w->memories->memories()[1].s21[0].gain(), -7.0, 1e-9);
    // Another grid starts the holds again.
    show(flat(-1, 20000000), flat(-8, 20000000));
    // The new sweep starts at 20 MHz instead of 10, and its points cannot be folded into the old
    // ones by index.
    EXPECT_EQ(w->memories->memories()[0].s21[0].freq, 20000000);
    // Stored memories are held to their limit, and the reason is said.
    for (int i = 0; i < TraceMemories::kMaxStored; ++i)
        ASSERT_GE(w->storeMemory(), 0);
    EXPECT_EQ(w->storeMemory(), -1);
    EXPECT_EQ(warnings.last(), "Memories full");
    // The two holds are in the same list but do not use up places meant for stored memories.
    EXPECT_EQ(w->memories->storedCount(), TraceMemories::kMaxStored);
}

TEST_F(MemoriesTest, ReferenceIsMemoryOneAndMemoriesSaveAsTouchstone) {
    show(flat(-2), flat(-4));
    w->setReference();
    w->storeMemory("Kept");
    // Rows put the reference first and the stored memories after it, so row 1 here is
    // memories()[0]. With no reference set, row 0 is the first stored memory.
    const QList<Vantrel::MemoryRow> rows = w->memoryRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].name, "Reference");
    EXPECT_EQ(rows[1].name, "Kept");
    ASSERT_EQ(gain()->memoryTraces().size(), 2);
    EXPECT_FALSE(gain()->memoryTraces()[0].drawn); // the chart draws its reference itself
    // The number is a row, so 0 hides the reference and not "Kept".
    w->setMemoryVisible(0, false);
    EXPECT_TRUE(gain()->reference().empty());
    w->setMemoryVisible(0, true);
    EXPECT_EQ(gain()->reference().size(), 21u);
    w->displayMemoriesWindow();
    MemoriesWindow &mw = *w->memoriesWindow;
    ASSERT_EQ(mw.table->rowCount(), 2);
    // Saving works on the current row, so "Kept" has to be picked first.
    mw.table->setCurrentCell(1, 1);
    QTemporaryDir dir;
    EXPECT_EQ(mw.saveSelectedTo(dir.filePath("kept.s2p")), QString());
    EXPECT_TRUE(QFile::exists(dir.filePath("kept.s2p")));
    // The first column holds the visibility box. Unticking it in row 1 must reach entry 0 of the
    // memories, which do not include the reference.
    mw.table->item(1, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(w->memories->memories()[0].visible);
    mw.hide();
}

} // namespace
