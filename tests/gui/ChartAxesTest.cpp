// SPDX-License-Identifier: GPL-3.0-or-later
// Axes a person reads: on every frequency chart at its smallest size, at 7 and 12 pt, the
// frequency labels keep apart and inside the widget and the value labels keep a line apart.
// With VANTREL_SHOTS_DIR set, every chart is also saved there at both fonts, light and dark,
// smallest and pop-out size, with a resonator and with an ideal open (run on a virtual X
// screen: QT_QPA_PLATFORM=xcb xvfb-run -a ...).
#include "GuiTestApp.h"
#include "ShotsLook.h"

#include "gui/app/Vantrel.h"
#include "gui/charts/ChartCatalog.h"
#include "gui/charts/ChartScales.h"
#include "gui/charts/FrequencyChart.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Walks the reflection round the origin twice (angle 4πt) at radius 0.9, with a Gaussian dip
// centred on t = 0.4 where the radius falls to 0.9 - 0.85 = 0.05. With n = 1010, f0 = 1000000 and
// df = 890000 the dip's floor is point 404, at 360,560,000 Hz. t stays below 1, so the last point
// stops just short of closing the second turn.
DatapointList resonator(size_t n, int64_t f0, int64_t df) {
    DatapointList list;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n), a = 4 * M_PI * t;
        const double r = 0.9 - 0.85 * std::exp(-std::pow((t - 0.4) / 0.05, 2));
        list.emplace_back(f0 + df * int64_t(i), r * std::cos(a), r * std::sin(a));
    }
    return list;
}

// An ideal open: |Γ| = 1 at 0°, so S21 is an exact zero.
DatapointList open(size_t n) {
    DatapointList list;
    for (size_t i = 0; i < n; ++i)
        list.emplace_back(int64_t(1000000 + 1000000 * i), 1.0, 0.0);
    return list;
}

// Builds a fresh chart for each call, owned by the caller, so no font, scheme or data carries over
// from one case to the next.
std::unique_ptr<Chart> made(const chart_catalog::Kind &kind, int points, const DatapointList &s11,
                            const DatapointList &s21) {
    std::unique_ptr<Chart> chart(kind.create(kind.name));
    QFont font = chart->font();
    font.setPointSize(points);
    chart->setFont(font);
    chart->setDrawLines(true);
    chart_catalog::feed(chart.get(), kind.feed, s11, s21, {}, {}, s11, s21);
    return chart;
}

TEST(ChartAxes, LabelsKeepApartAtSevenAndTwelvePoints) {
    guiTestApp();
    // Three spans that ask for different labels: 1 MHz to 899.01 MHz, a narrow 144 MHz to 146.018
    // MHz where neighbouring ticks differ only in late digits, and 50 kHz to 1.50005 GHz, which
    // crosses several prefixes.
    const DatapointList sweeps[] = {resonator(1010, 1000000, 890000),
                                    resonator(1010, 144000000, 2000),
                                    resonator(101, 50000, 15000000)};
    for (const chart_catalog::Kind &kind : chart_catalog::kinds()) {
        if (kind.feed == chart_catalog::Feed::TDR)
            continue;
        for (int points : {7, 12})
            for (const DatapointList &s : sweeps) {
                std::unique_ptr<Chart> chart = made(kind, points, s, s);
                // A null result means the kind has no frequency axis to measure, so it is passed
                // over.
                auto *f = qobject_cast<FrequencyChart *>(chart.get());
                if (!f)
                    continue;
                SCOPED_TRACE(kind.name.toStdString() + " at " + std::to_string(points) + " pt");
                // The picture itself is dropped; rendering comes first so that the axis, margins
                // and plot size read below belong to the smallest size.
                chart_catalog::render(chart.get(), chart->minimumSize());
                const QFontMetrics metrics(chart->font());
                // Ticks are chosen from text widths measured in the chart's own font, so the 12 pt
                // pass can give fewer labels than the 7 pt one.
                const auto ticks = frequencyTicks(f->frequencyAxis(), [&](const QString &t) {
                    return metrics.horizontalAdvance(t);
                });
                // Fatal on purpose: the gap loop needs a pair of ticks and back() needs at least
                // one.
                ASSERT_GE(ticks.size(), 2u) << f->leftMargin << " " << f->chartWidth;
                for (size_t i = 1; i < ticks.size(); ++i) {
                    // A label's text starts 20 pixels left of its tick. A 45-pixel label at tick
                    // 100 ends at 125, so the next tick may come no earlier than 149 to leave the
                    // 4-pixel gap.
                    const int end =
                        ticks[i - 1].pos - 20 + metrics.horizontalAdvance(ticks[i - 1].text);
                    EXPECT_GE(ticks[i].pos - 20, end + 4)
                        << ticks[i - 1].text.toStdString() << " | " << ticks[i].text.toStdString();
                }
                // Nothing reads "1000k": a label takes the prefix of its size.
                for (const AxisTick &t : ticks)
                    EXPECT_FALSE(t.text.endsWith(QLatin1String("000k")) ||
                                 t.text.endsWith(QLatin1String("000M")))
                        << t.text.toStdString();
                const AxisTick &last = ticks.back();
                EXPECT_LE(last.pos - 20 + metrics.horizontalAdvance(last.text), chart->width());
                // Value ticks keep two and a half lines apart.
                const ValueTicks v =
                    valueTicks(0, 1, f->chartHeight, std::max(50, metrics.height() * 5 / 2));
                // The axis runs from 0 to 1, so a difference of values times the plot height is a
                // distance in pixels. The bound is two lines, looser than the spacing requested
                // above.
                for (size_t i = 1; i < v.values.size(); ++i)
                    EXPECT_GE((v.values[i] - v.values[i - 1]) * f->chartHeight,
                              metrics.height() * 2);
            }
    }
}

TEST(ChartAxes, Pictures) {
    const QString dir = qEnvironmentVariable("VANTREL_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VANTREL_SHOTS_DIR not set";
    QDir().mkpath(dir);
    guiTestApp();
    const DatapointList s11 = resonator(1010, 1000000, 890000);
    const DatapointList openS11 = open(101);
    DatapointList openS21 = openS11;
    // The imaginary parts are already 0, so clearing the real parts makes every point exactly
    // zero, a magnitude with no finite dB value.
    for (Datapoint &p : openS21)
        p.re = 0.0;
    for (int points : {7, 12})
        for (bool dark : {false, true})
            for (bool ideal : {false, true}) {
                // One sheet of every chart at its smallest size, five to a row.
                const int n = int(chart_catalog::kinds().size());
                // Rows are rounded up: 11 charts give (11 + 4) / 5 = 3 rows, 900 pixels high.
                QImage sheet(5 * 330, ((n + 4) / 5) * 300, QImage::Format_RGB32);
                sheet.fill(Qt::gray);
                QPainter sheetPainter(&sheet);
                int index = 0;
                for (const chart_catalog::Kind &kind : chart_catalog::kinds()) {
                    std::unique_ptr<Chart> chart =
                        ideal ? made(kind, points, openS11, openS21) : made(kind, points, s11, s11);
                    chart_catalog::applyScheme(chart.get(), dark);
                    for (const QSize size : {chart->minimumSize(), QSize(600, 450)}) {
                        // The replacements run on the finished name, so a slash in a chart's name
                        // can't be taken for a folder: "|S11|" becomes
                        // "IS11I-7pt-light-resonator-600x450.png".
                        const QString name = QStringLiteral("%1-%2pt-%3-%4-%5x%6.png")
                                                 .arg(kind.name)
                                                 .arg(points)
                                                 .arg(dark ? "dark" : "light")
                                                 .arg(ideal ? "open" : "resonator")
                                                 .arg(size.width())
                                                 .arg(size.height())
                                                 .replace(QLatin1Char(' '), QLatin1Char('_'))
                                                 .replace(QLatin1Char('|'), QLatin1Char('I'))
                                                 .replace(QLatin1Char('/'), QLatin1Char('-'));
                        const QImage image = chart_catalog::render(chart.get(), size);
                        EXPECT_TRUE(image.save(QDir(dir).filePath(name)));
                        // Only the smallest picture goes on the sheet, told apart by its width and
                        // drawn unscaled into its 330 by 300 cell.
                        if (size.width() != 600)
                            sheetPainter.drawImage((index % 5) * 330, (index / 5) * 300, image);
                    }
                    ++index;
                }
                // Drawing has to be finished before the sheet is written out.
                sheetPainter.end();
                sheet.save(QDir(dir).filePath(QStringLiteral("sheet-%1pt-%2-%3.png")
                                                  .arg(points)
                                                  .arg(dark ? "dark" : "light")
                                                  .arg(ideal ? "open" : "resonator")));
            }
}

// The main window with six charts showing a long resonator sweep, at the screen's size (for a
// person to look at: VANTREL_SHOTS_DIR, VANTREL_SHOTS_FONT, VANTREL_SHOTS_DARK).
TEST(ChartAxes, MainWindowPicture) {
    if (qEnvironmentVariable("VANTREL_SHOTS_DIR").isEmpty())
        GTEST_SKIP() << "VANTREL_SHOTS_DIR not set";
    guiTestApp();
    prepareSixChartWindowShot();
    Vantrel window;
    // An empty function stands in here, so a call from the window does nothing during the test.
    window.endProcess = [] {};
    // About the same span as the 1010-point sweep, with a hundred times the points.
    const DatapointList s11 = resonator(101000, 1000000, 8900);
    window.saveData(s11, resonator(101000, 1000000, 8900), QStringLiteral("resonator"));
    window.dataUpdated();
    window.show();
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    saveShot(&window, QStringLiteral("main-%1x%2").arg(screen.width()).arg(screen.height()));
}

} // namespace
