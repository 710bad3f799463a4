// SPDX-License-Identifier: GPL-3.0-or-later
// The TDR window on the main window: velocity presets, the two length labels, the refresh
// paths, and a cable swept from vantrel-sim.
#include "GuiTestApp.h"
#include "LogCapture.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "SimProcess.h"
#include "Wait.h"

#include "core/rf/Decimal.h"
#include "gui/analysis/TDRWindow.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

namespace {

class TDRWindowTest : public testing::Test {
protected:
    void SetUp() override { clearVantrelSettings(); }

    std::unique_ptr<Vantrel> makeWindow() {
        auto w = makeMainWindow(&errors);
        tdr = qobject_cast<TDRWindow *>(w->tdr_window);
        EXPECT_NE(tdr, nullptr);
        return w;
    }

    static DatapointList openCable(double metres, double vf, int64_t startHz, int64_t stepHz,
                                   int n) {
        const double tau = metres / (vf * 299792458.0);
        DatapointList list;
        for (int i = 0; i < n; ++i) {
            const int64_t f = startHz + stepHz * i;
            // An open end without loss reflects everything, hence magnitude 1. The phase uses 2
            // tau for the way there and back: 12 m at a factor of 0.66 gives a tau of about 60.6
            // ns.
            const auto g = std::polar(1.0, -2.0 * M_PI * double(f) * 2.0 * tau);
            list.emplace_back(f, g.real(), g.imag());
        }
        return list;
    }

    void choose(const QString &entry) {
        const int i = tdr->tdr_velocity_dropdown->findText(entry);
        // findText returns -1 for an unknown entry, and setCurrentIndex(-1) would silently clear
        // the choice instead of failing.
        ASSERT_GE(i, 0) << entry.toStdString();
        tdr->tdr_velocity_dropdown->setCurrentIndex(i);
    }

    // Replaces the field's text as a user's typing would (textEdited, then textChanged).
    static void type(QLineEdit *field, const QString &text) {
        field->selectAll();
        // One key event carries the whole text, so the field changes once and not once for each
        // letter. The tests that expect exactly one refresh depend on this.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(field, &key);
    }

    TDRWindow *tdr = nullptr;
    QStringList errors;
};

} // namespace

TEST_F(TDRWindowTest, VelocityEntries) {
    auto w = makeWindow();
    EXPECT_EQ(tdr->windowTitle(), "TDR");
    QComboBox *box = tdr->tdr_velocity_dropdown;
    ASSERT_EQ(box->count(), 31);
    EXPECT_EQ(box->currentText(), "Polyethylene (0.66)");
    EXPECT_TRUE(box->itemText(7).isEmpty()); // the separators
    EXPECT_TRUE(box->itemText(29).isEmpty());
    EXPECT_EQ(box->itemText(8), QString::fromUtf8("RG-6/U PE 75\u2126 (Belden 8215) (0.66)"));
    EXPECT_EQ(box->itemText(30), "Custom");
    EXPECT_EQ(box->itemData(30).toDouble(), -1.0);
    EXPECT_FALSE(tdr->tdr_velocity_input->isEnabled());
    EXPECT_EQ(tdr->tdr_velocity_input->text(), "0.66");
}

TEST_F(TDRWindowTest, CustomEnablesTheFieldAndPresetsWriteTheirFactor) {
    auto w = makeWindow();
    int refreshes = 0;
    QObject::connect(w.get(), &Vantrel::dataAvailable, [&refreshes] { ++refreshes; });
    choose("Custom");
    EXPECT_TRUE(tdr->tdr_velocity_input->isEnabled());
    EXPECT_EQ(tdr->tdr_velocity_input->text(), "0.66");
    struct Case {
        const char *entry;
        const char *text;
    };
    for (const Case &c :
         {Case{"PTFE (Teflon) (0.70)", "0.7"}, Case{"RG-174 Foam (Belden 7805R) (0.735)", "0.735"},
          Case{"LMR-240UF (0.80)", "0.8"}}) {
        choose(c.entry);
        EXPECT_FALSE(tdr->tdr_velocity_input->isEnabled());
        EXPECT_EQ(tdr->tdr_velocity_input->text(), c.text);
    }
    // Writing a preset into the field starts no display refresh.
    EXPECT_EQ(refreshes, 0);
}

// A matched load has no cable's end to measure: both labels say so instead of a length.
TEST_F(TDRWindowTest, NoClearReflectionIsSaidInsteadOfALength) {
    auto w = makeWindow();
    DatapointList match;
    for (int i = 0; i < 501; ++i)
        match.emplace_back(1000000 + i * 2000000, 0.001 * std::sin(i * 0.7),
                           0.001 * std::cos(i * 1.3));
    w->saveData(match, {}, "load");
    w->dataUpdated();
    EXPECT_FALSE(tdr->profile.clearReflection);
    EXPECT_EQ(readoutText(*w, Readout::CableLength), "no clear reflection");
    EXPECT_TRUE(tdr->tdr_result_label->text().startsWith("No clear reflection: the strongest, at "))
        << tdr->tdr_result_label->text().toStdString();
    // A cable's open end afterwards reads as a length again.
    w->saveData(openCable(12.0, 0.66, 1000000, 2000000, 501), {}, "cable");
    w->dataUpdated();
    EXPECT_EQ(readoutText(*w, Readout::CableLength),
              plain_decimal_text(tdr->profile.length) + " m");
}

TEST_F(TDRWindowTest, LengthLabelsFollowDataAndUserEdits) {
    auto w = makeWindow();
    int updates = 0;
    QObject::connect(tdr, &TDRWindow::updated, [&updates] { ++updates; });
    w->saveData(openCable(12.0, 0.66, 1000000, 2000000, 501), {}, "cable");
    w->dataUpdated();
    ASSERT_EQ(updates, 1);
    const double sample = tdr->profile.distance_axis[1] / 2;
    EXPECT_NEAR(tdr->profile.length, 12.0, sample + 0.0005);
    EXPECT_EQ(readoutText(*w, Readout::CableLength),
              plain_decimal_text(tdr->profile.length) + " m");
    EXPECT_TRUE(
        tdr->tdr_result_label->text().startsWith(readoutText(*w, Readout::CableLength) + " ("));
    EXPECT_TRUE(tdr->tdr_result_label->text().contains("ft "));

    // A user's edit of the factor refreshes the display: the length scales with it.
    choose("Custom");
    ASSERT_EQ(updates, 2);
    int refreshes = 0;
    QObject::connect(w.get(), &Vantrel::dataAvailable, [&refreshes] { ++refreshes; });
    type(tdr->tdr_velocity_input, "0.33");
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(updates, 3);
    EXPECT_NEAR(tdr->profile.length, 6.0, sample + 0.0005);

    // Not a number: nothing is recomputed, the labels stay.
    const QString window = tdr->tdr_result_label->text(),
                  main = readoutText(*w, Readout::CableLength);
    type(tdr->tdr_velocity_input, "fast");
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(tdr->tdr_result_label->text(), window);
    EXPECT_EQ(readoutText(*w, Readout::CableLength), main);
    type(tdr->tdr_velocity_input, "nan");
    EXPECT_EQ(updates, 3);
    // Outside 0 < V <= 1 the field is refused the same way.
    for (const char *v : {"-1", "0", "2", "1e300"}) {
        type(tdr->tdr_velocity_input, v);
        EXPECT_EQ(updates, 3) << v;
        EXPECT_EQ(tdr->tdr_result_label->text(), window) << v;
    }
    type(tdr->tdr_velocity_input, "1");
    EXPECT_EQ(updates, 4);
}

// Non-finite points refuse the sweep with a message; the range the step resolves is named
// under the length (12 m swept 50 kHz to 900 MHz in 101 points reads 1.007 m).
TEST_F(TDRWindowTest, NonFiniteSweepRefusedAndRangeNoted) {
    auto w = makeWindow();
    int updates = 0;
    QObject::connect(tdr, &TDRWindow::updated, [&updates] { ++updates; });
    w->saveData(openCable(12.0, 0.66, 50000, 8999500, 101), {}, "cable");
    w->dataUpdated();
    ASSERT_EQ(updates, 1);
    EXPECT_TRUE(tdr->tdr_result_label->text().startsWith("1.00"))
        << tdr->tdr_result_label->text().toStdString();
    EXPECT_EQ(tdr->tdr_range_label->text(),
              "Lengths beyond the 10.99 m this sweep can resolve read short: use a narrower "
              "span or more points");

    DatapointList bad = openCable(12.0, 0.66, 50000, 8999500, 101);
    bad[40].re = NAN;
    w->saveData(bad, {}, "bad");
    w->dataUpdated();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(tdr->tdr_result_label->text(),
              "Cannot compute cable length: the sweep has values that are not numbers");
    EXPECT_EQ(readoutText(*w, Readout::CableLength), "-");
    EXPECT_TRUE(tdr->tdr_range_label->text().isEmpty());

    // The same sweep with its missing point left out: the step is uneven there.
    bad.erase(bad.begin() + 40);
    w->saveData(bad, {}, "dropped");
    w->dataUpdated();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(tdr->tdr_result_label->text(),
              "Cannot compute cable length: the sweep's frequencies are not evenly spaced");
    EXPECT_EQ(readoutText(*w, Readout::CableLength), "-");
    EXPECT_TRUE(tdr->tdr_range_label->text().isEmpty());
}

TEST_F(TDRWindowTest, ZeroSpanClearsOnlyTheWindowsLabel) {
    auto w = makeWindow();
    w->saveData(openCable(5.0, 0.66, 1000000, 5000000, 101), {}, "cable");
    w->dataUpdated();
    const QString main = readoutText(*w, Readout::CableLength);
    ASSERT_FALSE(main.isEmpty());
    int updates = 0;
    QObject::connect(tdr, &TDRWindow::updated, [&updates] { ++updates; });
    LogCapture log;
    w->saveData({{1000000, 0.5, 0}, {1000000, 0.4, 0}, {2000000, 0.3, 0}}, {}, "same");
    w->dataUpdated();
    EXPECT_TRUE(tdr->tdr_result_label->text().isEmpty());
    EXPECT_EQ(readoutText(*w, Readout::CableLength), main);
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(log.has(vlog::Level::Info, "Cannot compute cable length at 0 span"));

    // Fewer than two points: nothing changes at all.
    w->saveData({{1000000, 0.5, 0}}, {}, "one");
    w->dataUpdated();
    EXPECT_EQ(readoutText(*w, Readout::CableLength), main);
    EXPECT_EQ(updates, 0);
}

// With the TDR window shut, a sweep's profile is not redone on each segment's hand-over but
// follows once the sweep ends, from the whole sweep.
TEST_F(TDRWindowTest, AShutWindowsProfileFollowsTheWholeSweep) {
    SimProcess sim({"--dut", "cable:4.5,0.66,open"});
    ASSERT_TRUE(sim.started());
    auto w = makeWindow();
    setSweepRange(*w, "1MHz", "301MHz");
    startConnecting(*w, sim.portPath());
    ASSERT_TRUE(
        waitFor([&] { return sweepIdle(*w) && !readoutText(*w, Readout::CableLength).isEmpty(); }));
    ASSERT_FALSE(tdr->isVisible());
    int updates = 0;
    QObject::connect(tdr, &TDRWindow::updated, [&] { ++updates; });
    setSegments(*w, "20");
    startSweep(*w);
    ASSERT_TRUE(waitSweepIdle(*w));
    // When the sweep starts and when its pass ends (its last hand-over, the end of the sweep),
    // not once a segment.
    EXPECT_LE(updates, 4);
    const std::shared_ptr<const DatapointList> s11 = w->state.snapshot()->s11;
    ASSERT_EQ(s11->size(), 2020u);
    TDRProfile whole;
    ASSERT_EQ(whole.compute(*s11, tdr->velocityFactor(), tdr->transformSettings()),
              TDRProfile::Status::Computed);
    EXPECT_EQ(tdr->profile.td, whole.td);
    EXPECT_EQ(readoutText(*w, Readout::CableLength), plain_decimal_text(whole.length) + " m");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(TDRWindowTest, SimulatedCableInTheMainWindowsBox) {
    SimProcess sim({"--dut", "cable:4.5,0.66,open"});
    ASSERT_TRUE(sim.started());
    auto w = makeWindow();
    setSweepRange(*w, "1MHz", "301MHz");
    startConnecting(*w, sim.portPath());
    ASSERT_EQ(w->connectionPanel->btnSerialToggle->text(), "Disconnect");
    ASSERT_TRUE(
        waitFor([&] { return sweepIdle(*w) && !readoutText(*w, Readout::CableLength).isEmpty(); }));
    const QString text = readoutText(*w, Readout::CableLength);
    ASSERT_TRUE(text.endsWith(" m")) << text.toStdString();
    const double metres = text.chopped(2).toDouble();
    EXPECT_NEAR(metres, 4.5, tdr->profile.distance_axis[1] / 2 + 0.0005);
    EXPECT_TRUE(errors.isEmpty());

    // VANTREL_SCREENSHOT_DIR keeps a picture of the window for a person to look at.
    const QString shots = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        tdr->resize(520, 560);
        tdr->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(tdr->grab().save(shots + "/tdr-window.png"));
    }
}
