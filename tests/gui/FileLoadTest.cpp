// SPDX-License-Identifier: GPL-3.0-or-later
// A two-port file loaded as the sweep: its S11 and S21 are shown, and its S12 and S22 too when
// the file measured them (a one-path measurement's file holds zeros there), small files and
// large ones (read in chunks) alike.
#include "GuiTestApp.h"

#include "core/rf/Decimal.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/SweepFiles.h"
#include "gui/app/Vantrel.h"
#include "gui/charts/Chart.h"
#include "gui/charts/LogMagChart.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// `points` lines of two-port RI data; S12 and S22 are zeros except `s22` at line `at` (0-based
// point index; -1: nowhere). S11 takes the values that break readers: zeros, a value just over 1.
QByteArray twoPortFile(int points, int at, double s22) {
    QByteArray text = "# Hz S RI R 50\n";
    for (int i = 0; i < points; ++i) {
        const double re = i % 7 == 3   ? 0.0
                          : i % 7 == 4 ? std::nextafter(1.0, 2.0)
                                       : 0.001 * (i % 500);
        std::string line = std::to_string(1000000 + int64_t(i) * 100) + ' ' + plain_decimal(re) +
                           " -0.25 0.5 0.125 0 0 " + (i == at ? plain_decimal(s22) : "0") + " -0";
        text += QByteArray::fromStdString(line) + '\n';
    }
    return text;
}

} // namespace

TEST(FileLoad, S12AndS22AreShownOnlyWhenTheFileMeasuredThem) {
    clearVantrelSettings();
    QTemporaryDir dir;
    struct Case {
        const char *name;
        int points; // 30,000 lines: above the size read in chunks
        int at;
        double s22;
        bool four;
    };
    const Case cases[] = {
        {"small, zeros", 101, -1, 0, false},
        {"small, negative zero", 101, 50, -0.0, false},
        {"small, one value in the last line", 101, 100, 0.5, true},
        {"large, zeros", 30000, -1, 0, false},
        {"large, one value deep inside", 30000, 23456, 1e-300, true},
    };
    Vantrel w;
    w.endProcess = [] {};
    QStringList errors;
    w.errorPresenter = [&errors](const QString &text) { errors << text; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("dut.s2p"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(f.write(twoPortFile(c.points, c.at, c.s22)), 0);
        f.close();
        w.sweepFiles->loadSweepFrom(path);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        const size_t n = size_t(c.points);
        ASSERT_EQ(w.chartBoard->s11LogMag->data().size(), n);
        ASSERT_EQ(w.chartBoard->s21LogMag->data().size(), n);
        EXPECT_EQ(w.chartBoard->s11LogMag->data()[4].re, std::nextafter(1.0, 2.0));
        EXPECT_EQ(w.chartBoard->s21LogMag->data().back().im, 0.125);
        ASSERT_FALSE(w.chartBoard->s22charts.isEmpty());
        ASSERT_FALSE(w.chartBoard->s12charts.isEmpty());
        const DatapointList &s22 = w.chartBoard->s22charts.front()->data();
        EXPECT_EQ(s22.size(), c.four ? n : 0u);
        EXPECT_EQ(w.chartBoard->s12charts.front()->data().size(), c.four ? n : 0u);
        if (c.four && s22.size() == n) {
            EXPECT_EQ(s22[size_t(c.at)].re, c.s22);
            EXPECT_EQ(s22[size_t(c.at)].freq, 1000000 + int64_t(c.at) * 100);
        }
    }
}
