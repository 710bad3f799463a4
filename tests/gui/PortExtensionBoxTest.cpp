// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration window's port extension and fixture: what each field does to the shown
// sweep, "Auto" from an open, a fixture removed and refused, and the window title.
// VANTREL_SHOTS_DIR (with VANTREL_SHOTS_FONT and VANTREL_SHOTS_DARK) also saves pictures.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "ShotsLook.h"

#include "core/sweep/SweepWorker.h"
#include "core/touchstone/TouchstoneWriter.h"
#include "gui/app/Vantrel.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/calibration/PortExtensionBox.h"
#include "gui/widgets/ScreenFit.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <mutex>

namespace {

using cd = std::complex<double>;

// An open behind `tau` seconds of line (S11) and a through of the same line (S21).
std::pair<DatapointList, DatapointList> lineOf(double tau, int64_t start = 10000000,
                                               int points = 201) {
    DatapointList s11, s21;
    for (int i = 0; i < points; ++i) {
        const int64_t f = start + 5000000LL * i;
        // The reflected wave travels the line twice, so its phase turns at double the rate of S21.
        // With 100 ps, S11 is at -1.27 rad at 1.01 GHz, the last default point, and S21 at -0.63
        // rad.
        const cd a = std::polar(1.0, -4 * M_PI * double(f) * tau);
        const cd b = std::polar(1.0, -2 * M_PI * double(f) * tau);
        s11.emplace_back(f, a.real(), a.imag());
        s21.emplace_back(f, b.real(), b.imag());
    }
    return {s11, s21};
}

class PortExtensionBoxTest : public testing::Test {
protected:
    void SetUp() override {
        clearVantrelSettings();
        applyShotsLook();
        w = makeMainWindow(&errors);
        box = qobject_cast<CalibrationWindow *>(w->calibrationWindow)->portExtensionBox;
        ASSERT_NE(box, nullptr);
        // What a finished sweep leaves: the raw lists with the worker, the corrected ones shown.
        const auto [s11, s21] = lineOf(100e-12);
        {
            // The lock covers the worker's raw lists and ends with this block, before saveData and
            // dataUpdated run.
            std::lock_guard<std::mutex> lock(w->state.dataLock);
            w->state.worker->holdRawLists();
            w->state.worker->rawData11 = s11;
            w->state.worker->rawData21 = s21;
        }
        // The same lists serve as raw and as shown data, so a test starts with nothing corrected
        // and later differences come from the box.
        w->saveData(s11, s21, "line");
        w->dataUpdated();
    }

    // Returns a copy made under the lock, so a test can keep a list from before a change and
    // compare it afterwards.
    DatapointList shown(bool s21 = false) {
        std::lock_guard<std::mutex> lock(w->state.dataLock);
        return s21 ? w->state.data21 : w->state.data;
    }

    void shot(const QString &name) {
        if (qEnvironmentVariable("VANTREL_SHOTS_DIR").isEmpty())
            return;
        QWidget *cal = w->calibrationWindow;
        cal->show();
        screen_fit::resize(cal, cal->sizeHint());
        saveShot(cal, name);
    }

    std::unique_ptr<Vantrel> w;
    // Points into the window held by w and is valid only as long as that window lives.
    PortExtensionBox *box = nullptr;
    QStringList errors;
};

// Largest distance of the phase from zero, in radians. It never exceeds pi because the angle is
// wrapped, and an empty list gives 0.
double worstPhase(const DatapointList &list) {
    double worst = 0;
    for (const Datapoint &p : list)
        worst = std::max(worst, std::abs(std::arg(p.z())));
    return worst;
}

} // namespace

TEST_F(PortExtensionBoxTest, AutoFlattensTheOpenAndThePortsActOnTheirPaths) {
    // The untouched open reaches 1.27 rad at its last point, so the limit of 1.0 proves there is a
    // slope to remove.
    EXPECT_GT(worstPhase(shown()), 1.0);
    ASSERT_TRUE(box->autoFit()) << errors.join('\n').toStdString();
    EXPECT_NEAR(box->delay[0]->value(), 100.0, 0.01);
    EXPECT_NEAR(box->loss[0]->value(), 0.0, 1e-6);
    EXPECT_LT(worstPhase(shown()), 1e-3);     // S11 passes port 1 twice
    EXPECT_LT(worstPhase(shown(true)), 1e-3); // S21 once
    EXPECT_TRUE(w->windowTitle().contains("[port extension P1 100.0 ps]"))
        << w->windowTitle().toStdString();
    EXPECT_TRUE(box->status->text().startsWith("Applied after the calibration: port extension"));
    shot(QStringLiteral("calibration-port-extension"));

    // Port 2 reaches S21 only.
    const DatapointList s11Before = shown();
    box->delay[1]->setValue(50.0);
    EXPECT_EQ(shown(), s11Before);
    // Point 100 is at 510 MHz. Port 1 has already flattened S21, so 50 ps on port 2 leaves 2 pi *
    // 0.0255, about 0.16 rad, with a positive sign because removing delay advances the phase. The
    // remainder folds the expected value into the range of arg.
    const Datapoint p = shown(true)[100];
    EXPECT_NEAR(std::arg(p.z()), std::remainder(2 * M_PI * double(p.freq) * 50e-12, 2 * M_PI),
                1e-6);
    // Back to zero, so that the comparisons below concern port 1 alone.
    box->delay[1]->setValue(0.0);

    // The same line in millimetres at the velocity factor: nothing changes.
    const PortExtensions before = w->state.worker->portExtensions();
    box->delayUnit[0]->setCurrentIndex(1);
    // 100 ps at 0.66 of the speed of light is about 19.79 mm. A hundredth of a millimetre is about
    // 0.05 ps, which is why the delay read back below is allowed to differ by 0.1 ps.
    EXPECT_NEAR(box->delay[0]->value(), 100e-12 * 0.66 * 299792458.0 * 1e3, 0.01);
    // (to the field's hundredth of a millimetre)
    EXPECT_NEAR(box->extensions().port1.delaySeconds, before.port1.delaySeconds, 1e-13);

    // A loss at a frequency that does not read is refused and changes nothing.
    box->lossFrequency[0]->setText("fast");
    // Setting a line edit's text from code does not emit editingFinished, so it is this change of
    // loss that brings the unreadable frequency to light.
    box->loss[0]->setValue(0.5);
    EXPECT_TRUE(box->status->text().contains("needs a frequency above 0 Hz"))
        << box->status->text().toStdString();
    EXPECT_EQ(w->state.worker->portExtensions().port1.lossDb, 0.0);
    box->lossFrequency[0]->setText("2GHz");
    // Emitted by hand for the same reason. The refused 0.5 dB is still in its field, so correcting
    // the frequency is enough for the worker to receive both values.
    Q_EMIT box->lossFrequency[0]->editingFinished();
    EXPECT_EQ(w->state.worker->portExtensions().port1.lossDb, 0.5);
    EXPECT_EQ(w->state.worker->portExtensions().port1.lossFrequencyHz, 2e9);
}

TEST_F(PortExtensionBoxTest, AutoRefusesWhatIsNoOpenOrShort) {
    DatapointList bad = shown();
    // Point 7 is at 10 + 7 * 5 = 45 MHz, the frequency the message must name.
    bad[7].re = NAN;
    w->saveData(bad, shown(true), "line");
    EXPECT_FALSE(box->autoFit());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Cannot fit the port extension: Auto needs an open or a "
                                     "short: the sweep has a value at 45MHz"))
        << errors[0].toStdString();
    // A refused fit leaves the delay field as it was.
    EXPECT_EQ(box->delay[0]->value(), 0.0);
}

TEST_F(PortExtensionBoxTest, FixtureIsRemovedOrRefusedNamingTheCause) {
    QTemporaryDir dir;
    // A matched line of 100 ps as the fixture: removing it flattens the open.
    const auto [f11, f21] = lineOf(100e-12, 1000000, 250);
    // Zero reflection at the fixture's own frequencies, which run from 1 to 1246 MHz and so
    // enclose the sweep. They fall at 1, 6, 11 MHz and so on, while the sweep has 10, 15, 20, so
    // removal also has to work between the fixture's points.
    DatapointList zero;
    for (const Datapoint &p : f11)
        zero.emplace_back(p.freq, 0.0, 0.0);
    const QString fixture = dir.filePath("line.s2p");
    ASSERT_TRUE(write_s2p(fixture, zero, f21, f21, zero));
    ASSERT_TRUE(box->loadFixture(fixture)) << errors.join('\n').toStdString();
    EXPECT_LT(worstPhase(shown()), 1e-9);
    EXPECT_LT(worstPhase(shown(true)), 1e-9);
    EXPECT_EQ(box->fixtureLabel->text(), "line.s2p");
    EXPECT_TRUE(w->windowTitle().contains("[fixture line.s2p removed]"))
        << w->windowTitle().toStdString();
    shot(QStringLiteral("calibration-fixture"));
    box->removeFixture();
    // The open's slope returns, which shows that the removal was applied to the shown data without
    // altering the raw lists.
    EXPECT_GT(worstPhase(shown()), 1.0);
    EXPECT_FALSE(w->windowTitle().contains("fixture"));

    // The cause is a fragment the error must contain, not the whole message.
    struct Case {
        QString path;
        const char *cause;
    };
    const QString narrow = dir.filePath("narrow.s2p");
    // The first 50 points end at 1 + 49 * 5 = 246 MHz, well below the sweep's 1.01 GHz.
    ASSERT_TRUE(write_s2p(narrow, DatapointList(zero.begin(), zero.begin() + 50),
                          DatapointList(f21.begin(), f21.begin() + 50),
                          DatapointList(f21.begin(), f21.begin() + 50),
                          DatapointList(zero.begin(), zero.begin() + 50)));
    const QString one = dir.filePath("one.s1p");
    ASSERT_TRUE(write_s1p(one, f11));
    const QString r75 = dir.filePath("r75.s2p");
    // Its two rows span 1 MHz to 2 GHz, wide enough for the sweep, so the 75 ohm reference is what
    // gets it refused.
    ASSERT_TRUE(write_touchstone(r75, "# Hz S RI R 75\n1000000 0 0 1 0 1 0 0 0\n"
                                      "2000000000 0 0 1 0 1 0 0 0\n"));
    const Case cases[] = {
        {narrow, "The sweep (10MHz to 1.01GHz) reaches outside the frequencies of fixture "
                 "narrow.s2p (1MHz to 246MHz)"},
        {one, "one port only"},
        {r75, "75 ohm"},
        {dir.filePath("missing.s2p"), "missing.s2p"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.cause);
        // Cleared for each case, so the count of one below belongs to this file alone.
        errors.clear();
        EXPECT_FALSE(box->loadFixture(k.path));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QString::fromLatin1(k.cause))) << errors[0].toStdString();
        // The earlier fixture was removed, so a refused file must leave no removal active and no
        // name in the label.
        EXPECT_FALSE(w->state.worker->fixtureRemoval().active());
        EXPECT_EQ(box->fixtureLabel->text(), "None");
    }
}
