// SPDX-License-Identifier: GPL-3.0-or-later
// The TDR window's modes, windows and gate on the main window: the gate drawn on the chart and
// dragged with the mouse, "Apply gate" as the reference and a file, and the refusals.
// VANTREL_SHOTS_DIR (with VANTREL_SHOTS_FONT and VANTREL_SHOTS_DARK) also saves pictures.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "ShotsLook.h"

#include "core/touchstone/Touchstone.h"
#include "gui/charts/TDRChart.h"
#include "gui/analysis/TDRGatePanel.h"
#include "gui/analysis/TDRWindow.h"
#include "gui/app/Vantrel.h"
#include "gui/widgets/ScreenFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

namespace {

using cd = std::complex<double>;
constexpr double c = 299792458.0;

// `near` at 0.3 m and `far` at 2 m (one way, in air), 1 MHz to 3 GHz in 1001 points; S21 a
// tenth of it.
DatapointList twoReflections(double near, double far, double scale = 1.0) {
    DatapointList list;
    for (int i = 0; i < 1001; ++i) {
        const int64_t f = 1000000 + int64_t(std::llround(i * (3e9 - 1e6) / 1000.0));
        const double w = 2 * M_PI * double(f);
        const cd s =
            scale * (near * std::polar(1.0, -w * 0.6 / c) + far * std::polar(1.0, -w * 4 / c));
        list.emplace_back(f, s.real(), s.imag());
    }
    return list;
}

class TDRGateTest : public testing::Test {
protected:
    void SetUp() override {
        clearVantrelSettings();
        applyShotsLook();
        w = makeMainWindow(&errors);
        tdr = qobject_cast<TDRWindow *>(w->tdr_window);
        ASSERT_NE(tdr, nullptr);
        gate = tdr->gatePanel;
        chart = w->findChild<TDRChart *>();
        // The chart inside the window, in air.
        for (TDRChart *ch : tdr->findChildren<TDRChart *>())
            chart = ch;
        ASSERT_NE(chart, nullptr);
        tdr->tdr_velocity_dropdown->setCurrentIndex(tdr->tdr_velocity_dropdown->count() - 1);
        tdr->tdr_velocity_input->setText("1");
        w->saveData(twoReflections(0.2, 0.5), twoReflections(0.2, 0.5, 0.1), "line");
        w->dataUpdated();
        tdr->show();
        screen_fit::resize(tdr, tdr->sizeHint());
        QApplication::processEvents();
    }

    void placeGate(double centreM, double spanM) {
        gate->unit->setCurrentIndex(0);
        gate->entry->setCurrentIndex(0);
        gate->first->setValue(centreM);
        gate->second->setValue(spanM);
        gate->showGate->setChecked(true);
        QApplication::processEvents();
    }

    void shot(const QString &name) {
        if (qEnvironmentVariable("VANTREL_SHOTS_DIR").isEmpty())
            return;
        // The first metres, where the gate is, for a person to look at.
        chart->minDisplayLength = 0.0;
        chart->maxDisplayLength = 3.0;
        chart->setFixedSpan(true);
        saveShot(tdr, name);
        chart->setFixedSpan(false);
    }

    std::unique_ptr<Vantrel> w;
    TDRWindow *tdr = nullptr;
    TDRGatePanel *gate = nullptr;
    TDRChart *chart = nullptr;
    QStringList errors;
};

// Columns of `image` that hold the gate's colour within the plot's rows.
std::pair<int, int> gateColumns(const QImage &image, const QColor &colour, int top, int bottom) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (image.pixelColor(x, y) == colour) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// A left-button drag from x0 to x1 along row y.
void drag(QWidget *widget, int x0, int x1, int y) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x0, y), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(x1, y), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x1, y), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace

TEST_F(TDRGateTest, GateIsDrawnWhereItLiesAndFollowsTheMouse) {
    placeGate(0.3, 0.6);
    const auto edges = chart->gatePixels();
    ASSERT_TRUE(edges);
    // 0 m to 0.6 m: the start on the plot's left edge.
    EXPECT_NEAR(edges->first, chart->leftMargin, 1.0);
    QImage image = chart->grab().toImage();
    const int top = chart->topMargin, bottom = chart->height() - chart->bottomMargin;
    auto cols = gateColumns(image, chart->gateColor(), top, bottom);
    EXPECT_NEAR(cols.first, edges->first, 2);
    EXPECT_NEAR(cols.second, edges->second, 2);
    shot(QStringLiteral("tdr-gate"));

    // Dragging the middle moves the whole gate; its span stays.
    const int mid = int((edges->first + edges->second) / 2);
    const int y = (top + bottom) / 2;
    const double before = gate->gate()->centre();
    drag(chart, mid, mid + 40, y);
    const double moved = chart->timeAtPosition(mid + 40) - chart->timeAtPosition(mid);
    // The fields hold millimetres: a few picoseconds of rounding.
    const double mm = td_time_of_distance(0.001, 1.0);
    EXPECT_NEAR(gate->gate()->centre() - before, moved, mm);
    EXPECT_NEAR(gate->gate()->span(), td_time_of_distance(0.6, 1.0), mm);
    EXPECT_NEAR(gate->first->value(), 0.3 + td_distance_of_time(moved, 1.0), 1e-3);
    image = chart->grab().toImage();
    cols = gateColumns(image, chart->gateColor(), top, bottom);
    EXPECT_NEAR(cols.second, chart->gatePixels()->second, 2);

    // Dragging the stop edge changes the span only.
    const double start = gate->gate()->startSeconds;
    const int stopX = int(std::lround(chart->gatePixels()->second));
    drag(chart, stopX, stopX + 30, y);
    EXPECT_NEAR(gate->gate()->startSeconds, start, mm);
    EXPECT_NEAR(gate->gate()->stopSeconds, chart->timeAtPosition(stopX + 30), mm);

    // "Show gate" off: nothing of the gate's colour left on the plot.
    gate->showGate->setChecked(false);
    image = chart->grab().toImage();
    EXPECT_EQ(gateColumns(image, chart->gateColor(), top, bottom).first, -1);
}

TEST_F(TDRGateTest, ApplyGateShowsTheGatedResponseAndSavesIt) {
    placeGate(0.3, 0.6);
    gate->gateS21->setChecked(true);
    ASSERT_TRUE(gate->applyGate()) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty());
    const DatapointList nearOnly = twoReflections(0.2, 0.0), near21 = twoReflections(0.2, 0.0, 0.1);
    ASSERT_EQ(w->referenceS11data.size(), nearOnly.size());
    for (size_t i = 100; i <= 900; ++i) {
        const cd got = w->referenceS11data[i].z(), want = nearOnly[i].z();
        ASSERT_LT(std::abs(20 * std::log10(std::abs(got / want))), 0.05) << i;
        ASSERT_LT(std::abs(std::arg(got / want)) * 180 / M_PI, 0.5) << i;
        ASSERT_LT(std::abs(w->referenceS21data[i].z() - near21[i].z()), 0.02 * 0.0032) << i;
    }
    EXPECT_TRUE(w->referenceSource.startsWith("Gated S11 and S21 (0.0 m to 0.6 m, Kaiser"))
        << w->referenceSource.toStdString();
    EXPECT_TRUE(w->windowTitle().contains("Gated S11")) << w->windowTitle().toStdString();
    shot(QStringLiteral("tdr-gate-applied"));

    QTemporaryDir dir;
    const QString path = dir.filePath("gated.s2p");
    gate->chooseFile = [&] { return path; };
    ASSERT_TRUE(gate->saveGated());
    Touchstone t(path);
    ASSERT_TRUE(t.load());
    EXPECT_EQ(t.s11data(), w->referenceS11data);
    EXPECT_EQ(t.s21data(), w->referenceS21data);
}

TEST_F(TDRGateTest, BadGatesAreRefusedNamingTheCauseAndChangeNothing) {
    struct Case {
        double first, second;
        bool startStop;
        const char *cause;
    };
    const Case cases[] = {
        {0.3, 0.0, false, "no width"},    {0.6, 0.2, true, "no width"}, // stop before start
        {0.3, 60.0, false, "wider than"}, {100.0, 1.0, false, "outside"},
        {-5.0, 1.0, false, "outside"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.cause);
        errors.clear();
        gate->entry->setCurrentIndex(k.startStop ? 1 : 0);
        gate->first->setValue(k.first);
        gate->second->setValue(k.second);
        gate->showGate->setChecked(true);
        EXPECT_FALSE(gate->applyGate());
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QString::fromLatin1(k.cause))) << errors[0].toStdString();
        EXPECT_TRUE(w->referenceS11data.empty());
        EXPECT_FALSE(gate->saveButton->isEnabled());
    }
    // NaN and an infinity in the sweep, an exact zero and a value just over 1.
    const struct {
        double value;
        bool refused;
    } values[] = {{NAN, true}, {INFINITY, true}, {0.0, false}, {1.0000001, false}};
    gate->entry->setCurrentIndex(0);
    placeGate(0.3, 0.6);
    for (const auto &v : values) {
        errors.clear();
        DatapointList s11 = twoReflections(0.2, 0.5);
        s11[500].re = v.value;
        w->saveData(s11, {}, "line");
        w->dataUpdated();
        EXPECT_EQ(gate->applyGate(), !v.refused) << v.value;
        EXPECT_EQ(errors.size(), v.refused ? 1 : 0) << v.value;
        chart->grab(); // paints whatever the profile holds
    }
}

TEST_F(TDRGateTest, ModesWindowsAndTheReflectionAxis) {
    // Low-pass step over time, as reflection: the step settles at 0.2 and then 0.7.
    tdr->tdr_mode_dropdown->setCurrentIndex(1);
    tdr->tdr_window_dropdown->setCurrentIndex(3);
    EXPECT_TRUE(tdr->tdr_kaiser_beta->isEnabled());
    tdr->tdr_quantity_dropdown->setCurrentIndex(1);
    tdr->tdr_axis_dropdown->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(tdr->profile.settings.mode, TDMode::LowpassStep);
    EXPECT_EQ(tdr->profile.settings.window.shape, TDWindowShape::Kaiser);
    EXPECT_TRUE(tdr->tdr_lowpass_label->text().startsWith("Extrapolated to 0 Hz from 1MHz"));
    EXPECT_EQ(chart->axisTitle(), QStringLiteral("TDR reflection (\u03c1)"));
    EXPECT_NEAR(tdr->profile.maxStep, 0.7, 0.02);
    const TDRImpedanceRange r = chart->verticalRange();
    EXPECT_LT(r.bottom, 0.0);
    EXPECT_GT(r.top, 0.7);
    placeGate(0.3, 0.6);
    shot(QStringLiteral("tdr-lowpass-step-rho-time"));

    // A sweep far from 0 Hz: the low-pass modes say why, the band-pass one computes.
    DatapointList high = twoReflections(0.2, 0.5);
    for (Datapoint &p : high)
        p.freq += 500000000;
    w->saveData(high, {}, "high");
    w->dataUpdated();
    EXPECT_TRUE(tdr->tdr_lowpass_label->text().contains("starts near 0 Hz"))
        << tdr->tdr_lowpass_label->text().toStdString();
    shot(QStringLiteral("tdr-lowpass-refused"));
    tdr->tdr_mode_dropdown->setCurrentIndex(2);
    EXPECT_EQ(tdr->profile.settings.mode, TDMode::BandpassImpulse);
    EXPECT_TRUE(tdr->tdr_lowpass_label->text().isEmpty());
}
