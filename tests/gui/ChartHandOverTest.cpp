// SPDX-License-Identifier: GPL-3.0-or-later
// Charts given a sweep hand-over by hand-over, each with the range it changed, draw exactly
// what a chart given each whole list afresh draws.
#include "GuiTestApp.h"
#include "ShotsLook.h"
#include "SweepSteps.h"

#include "gui/app/Vantrel.h"
#include "gui/charts/ChartCatalog.h"
#include "gui/charts/CombinedLogMagChart.h"
#include "gui/charts/FrequencyChart.h"
#include "gui/charts/LogMagChart.h"
#include "gui/charts/PhaseChart.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace {

using chart_catalog::Feed;

std::shared_ptr<const DatapointList> share(const DatapointList &l) {
    return std::make_shared<const DatapointList>(l);
}

void give(Chart *chart, Feed feed, const SweepStep &step) {
    if (feed == Feed::Combined)
        static_cast<CombinedLogMagChart *>(chart)->setCombinedData(share(step.s11), share(step.s21),
                                                                   step.change);
    else
        chart->setData(share(feed == Feed::S21 ? step.s21 : step.s11), step.change);
}

struct Variant {
    const char *name;
    bool fixedSpan, unwrap, lines;
    bool awaited = false; // the span a running sweep set out to measure
};

TEST(ChartHandOver, EveryChartDrawsAsIfGivenTheWholeList) {
    guiTestApp();
    const std::vector<SweepStep> steps = sweepSteps(6, 61);
    // A reference of its own frequencies, so that its reduction is kept across hand-overs.
    const DatapointList reference = sweepSteps(3, 97).back().s11;
    const Variant variants[] = {{"automatic span, lines", false, false, true},
                                {"fixed span, lines, unwrapped", true, true, true},
                                {"fixed span, points", true, false, false},
                                {"awaited span, lines", false, false, true, true}};
    for (const chart_catalog::Kind &kind : chart_catalog::kinds()) {
        if (kind.feed == Feed::TDR || kind.feed == Feed::S22 || kind.feed == Feed::S12)
            continue;
        for (const Variant &v : variants) {
            SCOPED_TRACE(kind.name.toStdString() + ", " + v.name);
            const auto make = [&] {
                std::unique_ptr<Chart> c(kind.create(kind.name));
                c->setDrawLines(v.lines);
                if (auto *f = qobject_cast<FrequencyChart *>(c.get())) {
                    f->setFixedSpan(v.fixedSpan);
                    f->minFrequency = 900000;
                    f->maxFrequency = 20000000;
                    if (v.awaited)
                        f->setAwaitedSpan(steps.back().s11.front().freq,
                                          steps.back().s11.back().freq);
                }
                if (auto *p = qobject_cast<PhaseChart *>(c.get()))
                    p->setUnwrap(v.unwrap);
                if (kind.feed == Feed::Combined)
                    static_cast<CombinedLogMagChart *>(c.get())->setCombinedReference(reference,
                                                                                      reference);
                else
                    c->setReference(reference);
                return c;
            };
            std::unique_ptr<Chart> kept = make();
            for (const SweepStep &step : steps) {
                SCOPED_TRACE(step.name);
                give(kept.get(), kind.feed, step);
                std::unique_ptr<Chart> fresh = make();
                give(fresh.get(), kind.feed, {step.name, step.s11, step.s21, SweepChange::all()});
                const QImage a = chart_catalog::render(kept.get(), QSize(300, 260));
                const QImage b = chart_catalog::render(fresh.get(), QSize(300, 260));
                ASSERT_TRUE(a == b);
            }
        }
    }
}

// While a sweep runs, the automatic span is the range it set out to measure, so its first
// pass fills the axis instead of rescaling it; data of another range keeps its own span.
TEST(ChartHandOver, AwaitedSpanHoldsWhileTheSweepLiesInside) {
    guiTestApp();
    const DatapointList whole = sweepSteps(6, 61).back().s11;
    const DatapointList half(whole.begin(), whole.begin() + long(whole.size() / 2));
    DatapointList elsewhere;
    for (const Datapoint &p : half)
        elsewhere.emplace_back(p.freq + 100000000, p.re, p.im);
    struct Case {
        const char *name;
        const DatapointList &data;
        int64_t awaitedStart, awaitedStop, fstart, fstop;
    };
    const int64_t a = whole.front().freq, b = whole.back().freq;
    const Case cases[] = {
        {"first half of the awaited sweep", half, a, b, a, b},
        {"the whole awaited sweep", whole, a, b, a, b},
        {"no sweep running", half, 0, 0, a, half.back().freq},
        {"data of another range", elsewhere, a, b, elsewhere.front().freq, elsewhere.back().freq},
        {"frequencies rounded a little past the plan", whole, a + 10, b - 10, a, b},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogMagChart chart(QStringLiteral("S11 Return Loss"));
        chart.setAwaitedSpan(c.awaitedStart, c.awaitedStop);
        chart.setData(share(c.data), SweepChange::all());
        chart_catalog::render(&chart, QSize(300, 260));
        EXPECT_EQ(chart.fstart, c.fstart);
        EXPECT_EQ(chart.fstop, c.fstop);
    }
}

// The chart's own judging against its limit lines, redone for each hand-over's points only.
TEST(ChartHandOver, LimitLinesJudgeAsAWholeCheckDoes) {
    guiTestApp();
    LogMagChart chart(QStringLiteral("S11 Return Loss"));
    const LimitSegments segments = {
        {QStringLiteral("S11 Return Loss"), 1000000, 4000000, -12.0, -3.0},
        {QStringLiteral("S11 Return Loss"), 3000000, 90000000, std::nullopt, -4.5}};
    chart.setLimits(segments);
    for (const SweepStep &step : sweepSteps(6, 29)) {
        SCOPED_TRACE(step.name);
        chart.setData(share(step.s11), step.change);
        const LimitCheck whole = check_limits(segments, step.s11, step.s11);
        const LimitCheck &kept = chart.limitCheck();
        EXPECT_EQ(kept.checkedPoints, whole.checkedPoints);
        ASSERT_EQ(kept.violations.size(), whole.violations.size());
        for (size_t i = 0; i < whole.violations.size(); ++i)
            EXPECT_EQ(violation_text(kept.violations[i]), violation_text(whole.violations[i]));
    }
}

// The main window with six charts after a sweep's segments were handed over one by one and
// then replaced in place, each refresh told only its segment (for a person to look at:
// VANTREL_SHOTS_DIR, VANTREL_SHOTS_FONT, VANTREL_SHOTS_DARK).
TEST(ChartHandOver, MainWindowPicture) {
    if (qEnvironmentVariable("VANTREL_SHOTS_DIR").isEmpty())
        GTEST_SKIP() << "VANTREL_SHOTS_DIR not set";
    guiTestApp();
    prepareSixChartWindowShot();
    Vantrel window;
    window.endProcess = [] {};
    window.show();
    // Up to the turn more in the middle segment.
    for (const SweepStep &step : sweepSteps(6, 2000)) {
        window.saveData(step.s11, step.s21, QStringLiteral("hand-overs"));
        window.dataUpdatedWith(step.change);
        QCoreApplication::processEvents();
        if (step.name == "a turn more in the middle segment")
            break;
    }
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    saveShot(&window, QStringLiteral("hand-overs-%1x%2").arg(screen.width()).arg(screen.height()));
}

} // namespace
