// SPDX-License-Identifier: GPL-3.0-or-later
// The main window, its pop-outs and the screenshot window fit the screens people have. With
// VANTREL_SCREENSHOT_DIR set, the main window is also saved there at each screen and font (run
// under xvfb-run with QT_QPA_PLATFORM=xcb to look at them).
#include "ChildRun.h"
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "Wait.h"

#include "core/rf/RFTools.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/charts/Chart.h"
#include "gui/charts/ChartScales.h"
#include "gui/charts/FrequencyChart.h"
#include "gui/charts/LogMagChart.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"
#include "gui/markers/MarkerSettingsWindow.h"
#include "gui/widgets/ScreenFit.h"
#include "gui/windows/AboutWindow.h"
#include "gui/windows/BandsWindow.h"
#include "gui/windows/DeviceSettingsWindow.h"
#include "gui/windows/DisplaySettingsWindow.h"
#include "gui/windows/ScreenshotWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

void settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// Shows a 101-point sweep from `startHz` in 1 MHz steps: S11 a spiral inside the chart, S21 a
// smaller one turning the other way.
void showTestSweep(Vantrel &w, int64_t startHz) {
    DatapointList s11, s21;
    for (int i = 0; i < 101; ++i) {
        const double t = i / 100.0;
        s11.emplace_back(startHz + 1000000 * i, 0.5 * std::cos(6 * t), 0.5 * std::sin(6 * t));
        s21.emplace_back(startHz + 1000000 * i, 0.7 * std::cos(3 * t), -0.7 * std::sin(3 * t));
    }
    w.saveData(s11, s21);
    w.dataUpdated();
}

QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

void expectInside(const QWidget *window, const char *what) {
    const QRect room = available();
    EXPECT_LE(window->width(), room.width()) << what;
    EXPECT_LE(window->height(), room.height()) << what;
}

class WindowFit : public testing::Test {
protected:
    void SetUp() override {
        clearVantrelSettings();
        font_ = QApplication::font();
    }
    void TearDown() override { QApplication::setFont(font_); }

private:
    QFont font_;
};

TEST_F(WindowFit, TheFirstSizeIsTheStoredSizeHeldToTheScreen) {
    const QSize wanted = available().size() * 3;
    writeVantrelSetting("WindowWidth", wanted.width());
    writeVantrelSetting("WindowHeight", wanted.height());
    auto w = makeMainWindow();
    expectInside(w.get(), "main window");
    EXPECT_EQ(w->size(), screen_fit::within(w.get(), wanted));
    // A size smaller than the layout needs grows to it, as far as the screen allows.
    clearVantrelSettings();
    writeVantrelSetting("WindowWidth", 500);
    writeVantrelSetting("WindowHeight", 400);
    auto small = makeMainWindow();
    const QSize needed = small->wholeLayoutSize();
    EXPECT_GT(needed.width(), 500);
    EXPECT_EQ(small->size(), screen_fit::within(small.get(), QSize(500, 400).expandedTo(needed)));
}

// The first size covers the layout on the screens people have: run in a child process on a
// virtual X screen of each size (the offscreen platform's screen is 800 x 600).
TEST_F(WindowFit, TheFirstShownWindowCoversItsLayoutOnRealScreens) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "xvfb-run not installed";
    struct Case {
        const char *screen, *points;
        bool dark;
    };
    for (const Case c : {Case{"1920x1080", "12", false}, Case{"1920x1080", "12", true},
                         Case{"1366x768", "8", false}, Case{"1366x768", "8", true}}) {
        SCOPED_TRACE(std::string(c.screen) + " at " + c.points + " pt" + (c.dark ? ", dark" : ""));
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        qputenv("VANTREL_FIT_POINTS", c.points);
        qputenv("VANTREL_FIT_DARK", c.dark ? "1" : "0");
        qputenv("QT_QPA_PLATFORM", "xcb");
        ChildOptions options;
        options.timeoutMs = 120000;
        const ChildResult r =
            run_child(xvfb,
                      {QStringLiteral("-a"), QStringLiteral("-s"),
                       QStringLiteral("-screen 0 %1x24").arg(QLatin1String(c.screen)),
                       QCoreApplication::applicationFilePath(),
                       QStringLiteral("--gtest_filter=WindowFit.FirstShownWindowOnThisScreen")},
                      options);
        qunsetenv("VANTREL_FIT_POINTS");
        qunsetenv("VANTREL_FIT_DARK");
        qputenv("QT_QPA_PLATFORM", platform);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
    }
}

// The child of the test above: the window at the stored font on the screen it is given.
TEST_F(WindowFit, FirstShownWindowOnThisScreen) {
    const QByteArray points = qgetenv("VANTREL_FIT_POINTS");
    if (points.isEmpty())
        GTEST_SKIP() << "run by TheFirstShownWindowCoversItsLayoutOnRealScreens";
    writeVantrelSetting("FontSize", QString::fromLatin1(points));
    writeVantrelSetting("DarkMode", qgetenv("VANTREL_FIT_DARK") == "1");
    writeVantrelSetting("Chart02", "S11 VSWR");
    writeVantrelSetting("Chart12", "S11 |Z|");
    auto w = makeMainWindow();
    showTestSweep(*w, 100000000);
    w->show();
    ASSERT_TRUE(waitFor([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    settle();
    std::printf("screen %dx%d, window %dx%d, layout %dx%d\n", available().width(),
                available().height(), w->width(), w->height(), w->wholeLayoutSize().width(),
                w->wholeLayoutSize().height());
    const QRect frame = w->frameGeometry();
    EXPECT_TRUE(available().contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    auto *area = w->findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    if (points.toInt() >= 12) {
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        const QRect view = area->viewport()->rect();
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column) {
                Chart *chart = w->chartBoard->chartAt(row, column);
                ASSERT_NE(chart, nullptr) << row << column;
                const QRect at(chart->mapTo(area->viewport(), QPoint(0, 0)), chart->size());
                EXPECT_TRUE(view.contains(at)) << chart->name.toStdString();
            }
    }
    w->hide();
}

TEST_F(WindowFit, PopOutsAndScreenshotsStayInsideTheScreen) {
    auto w = makeMainWindow();
    w->show();
    w->chartBoard->s11LogMag->resize(available().size() * 2);
    w->chartBoard->popoutChart(w->chartBoard->s11LogMag);
    Chart *popout = w->chartBoard->subscribing_charts.last();
    ASSERT_TRUE(popout->isPopout);
    expectInside(popout, "pop-out");

    // "5x size" of a 480 x 320 picture is 2400 x 1600: the window holds the screen and shows
    // the whole picture scaled into it.
    ScreenshotWindow shot;
    QImage picture(480, 320, QImage::Format_RGB32);
    picture.fill(QColor(20, 120, 220));
    shot.setScreenshot(picture);
    shot.setScale(5);
    shot.show();
    settle();
    expectInside(&shot, "screenshot");
    const QPixmap shown = shot.pixmap(Qt::ReturnByValue);
    EXPECT_LE(shown.width(), shot.width());
    EXPECT_LE(shown.height(), shot.height());
    EXPECT_NEAR(double(shown.width()) / shown.height(), 1.5, 0.02);
    const QImage drawn = shot.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(20, 120, 220));
    shot.hide();
    w->hide();
}

// A pop-out opens at a size to read it by, even from a squeezed grid, and at every font every
// frequency chart leaves room for its last label and a marker at the last point: the label
// sits where the ticks put it, not pushed back from the widget's edge.
TEST_F(WindowFit, PopOutsOpenAtAUsefulSizeAndChartsKeepTheirLastLabelWhole) {
    for (const int points : {7, 12, 20}) {
        SCOPED_TRACE(points);
        clearVantrelSettings();
        writeVantrelSetting("FontSize", QString::number(points));
        auto w = makeMainWindow();
        if (QApplication::font().pointSize() != points) {
            QFont font = QApplication::font(); // 20 pt is beyond the sizes offered
            font.setPointSize(points);
            QApplication::setFont(font);
        }
        showTestSweep(*w, 50000000);
        w->markers.last()->setFrequency(QStringLiteral("150000000"));
        w->resize(1000, 600);
        w->show();
        settle();
        w->chartBoard->popoutChart(w->chartBoard->s11LogMag);
        Chart *popout = w->chartBoard->subscribing_charts.last();
        ASSERT_TRUE(popout->isPopout);
        settle();
        EXPECT_GE(popout->width(), 600);
        EXPECT_GE(popout->height(), 450);
        expectInside(popout, "pop-out");

        QList<FrequencyChart *> charts{qobject_cast<FrequencyChart *>(popout)};
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column)
                if (auto *f = qobject_cast<FrequencyChart *>(w->chartBoard->chartAt(row, column)))
                    charts << f;
        ASSERT_GE(charts.size(), 3);
        for (FrequencyChart *chart : charts) {
            ASSERT_NE(chart, nullptr);
            SCOPED_TRACE(chart->name.toStdString());
            chart->grab(); // paints: the margins follow the data and the font
            ASSERT_EQ(chart->font().pointSize(), points);
            const std::vector<AxisTick> ticks = frequencyTicks(chart->frequencyAxis());
            ASSERT_FALSE(ticks.empty());
            if (chart == charts.first()) {
                EXPECT_EQ(ticks.back().text, "150M");
            }
            const int labelRight =
                ticks.back().pos - 20 + chart->fontMetrics().horizontalAdvance(ticks.back().text);
            EXPECT_LE(labelRight + 3, chart->width()) << chart->width();
            // The marker's triangle at the last point.
            EXPECT_LT(ticks.back().pos + chart->markerSize, chart->width() - 1);
        }
        popout->close();
        w->hide();
    }
}

// Texts that keep about a character's room to their frame, or to the field beside them, at
// the smallest and the largest font, with each window at the smallest size its layout allows.
TEST_F(WindowFit, TextsKeepARoomToTheirEdges) {
    for (const int points : {7, 12}) {
        SCOPED_TRACE(points);
        clearVantrelSettings();
        writeVantrelSetting("FontSize", QString::number(points));
        auto w = makeMainWindow();
        auto *device = qobject_cast<DeviceSettingsWindow *>(w->deviceSettingsWindow);
        ASSERT_NE(device, nullptr);
        device->calibrationStatusLabel->setText(
            QStringLiteral("load open short thru isoln applied"));
        auto *about = qobject_cast<AboutWindow *>(w->aboutWindow);
        ASSERT_NE(about, nullptr);
        SweepSettingsWindow *sweep = w->sweepSettingsWindow;
        QAbstractButton *none = sweep->band_pad_group->button(0);
        auto *padForm = qobject_cast<QFormLayout *>(none->parentWidget()->layout());
        ASSERT_NE(padForm, nullptr);
        auto *padLabel = qobject_cast<QLabel *>(padForm->labelForField(none));
        ASSERT_NE(padLabel, nullptr);

        struct Row {
            QWidget *widget;
            QString text;
            int sides; // edges the text keeps its room to
        };
        const Row rows[] = {
            {about->btnCheckForUpdates, about->btnCheckForUpdates->text(), 2},
            {padLabel, padLabel->text(), 1},
            {device->calibrationStatusLabel, device->calibrationStatusLabel->text(), 1},
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.text.toStdString());
            EXPECT_EQ(row.text.isEmpty(), false);
            QWidget *window = row.widget->window();
            window->show();
            window->resize(window->minimumSizeHint());
            settle();
            const QFontMetrics fm(row.widget->font());
            EXPECT_EQ(row.widget->font().pointSize(), points);
            EXPECT_GE(row.widget->width(),
                      fm.horizontalAdvance(row.text) + row.sides * fm.averageCharWidth())
                << window->width();
            window->hide();
        }
        // "None" starts after the label's room.
        EXPECT_GE(none->x(), padLabel->x() + padLabel->width());
    }
}

// The client area a desktop leaves on a screen: a task bar and the window's title bar.
constexpr int kDesktopChrome = 70;

TEST_F(WindowFit, SixChartsAndTheControlsFitALaptopAtEightAndFullHdAtTwelvePoints) {
    struct Case {
        int width, height, points;
    };
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
    for (const Case c : {Case{1366, 768, 8}, Case{1920, 1080, 12}, Case{1366, 768, 7}}) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3 pt")
                         .arg(c.width)
                         .arg(c.height)
                         .arg(c.points)
                         .toStdString());
        clearVantrelSettings();
        writeVantrelSetting("FontSize", QString::number(c.points));
        writeVantrelSetting("Chart02", "S11 VSWR");
        writeVantrelSetting("Chart12", "S11 |Z|");
        auto w = makeMainWindow();
        showTestSweep(*w, 100000000);
        w->resize(c.width, c.height - kDesktopChrome);
        w->show();
        settle();
        auto *area = w->findChild<QScrollArea *>();
        ASSERT_NE(area, nullptr);
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        const QRect view = area->viewport()->rect();
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column) {
                Chart *chart = w->chartBoard->chartAt(row, column);
                ASSERT_NE(chart, nullptr) << row << column;
                const QRect at(chart->mapTo(area->viewport(), QPoint(0, 0)), chart->size());
                EXPECT_TRUE(view.contains(at)) << chart->name.toStdString();
                EXPECT_GE(chart->width(), 200) << chart->name.toStdString();
                EXPECT_GE(chart->height(), 200) << chart->name.toStdString();
            }
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            if (!b->isVisible() || b->window() != w.get())
                continue;
            const QRect at(b->mapTo(area->viewport(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(view.contains(at)) << b->text().toStdString();
        }
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            for (bool dark : {false, true}) {
                w->displaySetupWindow->dark_mode_option->setChecked(dark);
                settle();
                w->grab().save(QDir(dir).filePath(QStringLiteral("main-%1x%2-%3pt-%4.png")
                                                      .arg(c.width)
                                                      .arg(c.height)
                                                      .arg(c.points)
                                                      .arg(dark ? "dark" : "light")));
            }
            w->displaySetupWindow->dark_mode_option->setChecked(false);
        }
        w->hide();
    }
}

// The room a line edit leaves for its text: the style's contents rectangle less the text
// margins and the two pixels Qt keeps free on each side.
int textRoom(const QLineEdit *field) {
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
                                                                       &option, field)
                                         : 0;
    const QRect contents =
        field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const QMargins margins = field->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2;
}

// Start, stop, centre and span hold their longest value whole on a laptop screen at the
// smallest and the largest font, and a value the program puts in a field is shown from its
// first digit, also where the field is too narrow for all of it. With VANTREL_SCREENSHOT_DIR
// set, the window is saved there with the fields filled, light and dark.
TEST_F(WindowFit, FrequencyFieldsShowTheirLongestValuesFromTheFirstDigit) {
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
    for (const int points : {7, 12}) {
        SCOPED_TRACE(points);
        clearVantrelSettings();
        writeVantrelSetting("FontSize", QString::number(points));
        auto w = makeMainWindow();
        DatapointList s11, s21;
        for (int i = 0; i < 101; ++i) {
            const int64_t f = 1233333 + int64_t(8987666.67 * i);
            s11.emplace_back(f, 0.5 * std::cos(0.06 * i), 0.5 * std::sin(0.06 * i));
            s21.emplace_back(f, 0.7 * std::cos(0.03 * i), -0.7 * std::sin(0.03 * i));
        }
        w->saveData(s11, s21);
        w->dataUpdated();
        w->resize(1366, 768 - kDesktopChrome);
        w->show();
        settle();
        FrequencyInputWidget *const fields[] = {
            w->sweepPanel->sweepStartInput, w->sweepPanel->sweepEndInput,
            w->sweepPanel->sweepCenterInput, w->sweepPanel->sweepSpanInput};
        for (FrequencyInputWidget *field : fields) {
            ASSERT_EQ(field->font().pointSize(), points);
            // Nine digits, the longest any field is given.
            field->setText(QStringLiteral("898766667"));
            ASSERT_EQ(field->text(), "898.766667MHz");
            EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), textRoom(field))
                << field->width();
            EXPECT_EQ(field->cursorPosition(), 0);
        }
        // Nor are their labels squeezed to make room for them.
        for (QLabel *label :
             w->sweepPanel->sweepStartInput->parentWidget()->findChildren<QLabel *>()) {
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
        }
        // A range as a demo or a device gives it: 1.233333 MHz to 900 MHz.
        setSweepRange(*w, QStringLiteral("1233333"), QStringLiteral("900000000"));
        w->sweepPanel->updateCenterSpan();
        EXPECT_EQ(w->sweepPanel->sweepSpanInput->text(), "898.766667MHz");
        EXPECT_EQ(w->sweepPanel->sweepCenterInput->text(), "450.616666MHz");
        settle();

        // Squeezed below its text, a field still shows the first digits: it is not scrolled
        // (its cursor, at the start, sits where it sits in an empty left-aligned field).
        FrequencyInputWidget *span = w->sweepPanel->sweepSpanInput;
        const QString shown = span->text();
        const int minimum = span->minimumWidth();
        const Qt::Alignment alignment = span->alignment();
        span->setFixedWidth(span->fontMetrics().horizontalAdvance(QStringLiteral("898.7")));
        settle();
        span->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        span->setText(QString());
        span->grab();
        const int start = span->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        span->setAlignment(alignment);
        span->setText(QStringLiteral("898766667"));
        span->grab();
        EXPECT_EQ(span->cursorPosition(), 0);
        EXPECT_EQ(span->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), start);
        span->setMinimumWidth(minimum);
        span->setMaximumWidth(QWIDGETSIZE_MAX);
        span->setText(shown);
        settle();

        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            for (bool dark : {false, true}) {
                w->displaySetupWindow->dark_mode_option->setChecked(dark);
                settle();
                w->grab().save(QDir(dir).filePath(QStringLiteral("main-fields-1366x768-%1pt-%2.png")
                                                      .arg(points)
                                                      .arg(dark ? "dark" : "light")));
            }
            w->displaySetupWindow->dark_mode_option->setChecked(false);
        }
        w->hide();
    }
}

// Pictures of every tool window, light and dark, at the smallest and largest font, for a
// person to look at (only with VANTREL_SCREENSHOT_DIR set).
TEST_F(WindowFit, ToolWindowPictures) {
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VANTREL_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (const char *points : {"7", "12"}) {
        clearVantrelSettings();
        writeVantrelSetting("FontSize", points);
        auto w = makeMainWindow();
        DisplaySettingsWindow *d = w->displaySetupWindow;
        const std::pair<const char *, QWidget *> windows[] = {
            {"sweep-settings", w->sweepSettingsWindow},
            {"analysis", w->analysis_window},
            {"tdr", w->tdr_window},
            {"device-settings", w->deviceSettingsWindow},
            {"files", w->fileWindow},
            {"calibration", w->calibrationWindow},
            {"display-settings", d},
            {"marker-settings", d->marker_window},
            {"bands", d->bandsWindow},
            {"about", w->aboutWindow},
        };
        for (bool dark : {false, true}) {
            d->dark_mode_option->setChecked(dark);
            for (const auto &named : windows) {
                named.second->show();
                settle();
                named.second->grab().save(
                    QDir(dir).filePath(QStringLiteral("%1-%2pt-%3.png")
                                           .arg(QLatin1String(named.first), QLatin1String(points),
                                                QLatin1String(dark ? "dark" : "light"))));
                named.second->hide();
            }
        }
        d->dark_mode_option->setChecked(false);
    }
}

} // namespace
