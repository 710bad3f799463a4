// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration window's "Interpolate between calibration points" reaches the sweep worker
// and the settings, and re-corrects the shown sweep with the interpolated terms.
#include "GuiTestApp.h"
#include "QtPrinters.h"
#include "SyntheticAnalyser.h"

#include "core/calibration/Interpolation.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/Vantrel.h"
#include "gui/calibration/CalibrationWindow.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Opens its own QSettings on the user's INI file, so the test sees what was stored and not the
// state of the check box.
QVariant storedSetting(const QString &key) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                QStringLiteral("Vantrel"));
    return s.value(key);
}

// Follows one click on the box through its three effects: the worker's flag, the stored setting
// and a fresh correction of the sweep on show. The raw sweep is planted directly in the worker, so
// no device is needed.
TEST(CalibrationInterpolation, CheckBoxReachesWorkerSettingsAndSweep) {
    clearVantrelSettings();
    writeVantrelSetting(QStringLiteral("CheckForUpdates"), QStringLiteral("No"));
    Vantrel app;
    app.endProcess = [] {};
    auto *window = qobject_cast<CalibrationWindow *>(app.calibrationWindow);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->interpolate_check, nullptr);
    EXPECT_EQ(window->interpolate_check->text(), "Interpolate between calibration points");
    // On by default, and stored when turned off.
    EXPECT_TRUE(window->interpolate_check->isChecked());
    EXPECT_TRUE(app.state.worker->interpolateCalibration.load());
    // Also prepares the later setChecked(true): a check box signals only when its state changes.
    window->interpolate_check->setChecked(false);
    EXPECT_EQ(storedSetting(QStringLiteral("CalibrationInterpolation")).toBool(), false);

    // A calibration at 1 MHz steps and a raw sweep between its points.
    SyntheticAnalyser analyser;
    Calibration cal;
    // Eleven points from 1 to 11 MHz. The raw sweep below covers the same span in 41 points 250
    // kHz apart, so 1.25, 1.5 and 1.75 MHz fall between two calibration points and every fourth
    // point lies on one.
    analyser.capture(cal, frequency_grid(1000000, 1000000, 11), {}, false);
    // Corrections are calculated before publishing, because the published calibration is the one
    // applied to the sweep.
    ASSERT_TRUE(cal.calculateCorrections().first);
    app.state.calibration.publish(cal);
    DatapointList raw;
    for (int64_t f : frequency_grid(1000000, 250000, 41)) {
        const auto m = analyser.measure11(double(f), {0.3, 0.1});
        raw.emplace_back(f, m.real(), m.imag());
    }
    {
        // The raw lists are shared with the worker, so they are replaced under dataLock. The block
        // ends before the box is switched, as the mutex is not recursive.
        std::lock_guard<std::mutex> lock(app.state.dataLock);
        app.state.worker->holdRawLists();
        app.state.worker->rawData11 = raw;
        app.state.worker->rawData21.clear();
    }

    window->interpolate_check->setChecked(true);
    EXPECT_TRUE(app.state.worker->interpolateCalibration.load());
    EXPECT_EQ(storedSetting(QStringLiteral("CalibrationInterpolation")).toBool(), true);
    {
        std::lock_guard<std::mutex> lock(app.state.dataLock);
        ASSERT_EQ(app.state.data.size(), raw.size());
        for (size_t i = 0; i < raw.size(); ++i) {
            const auto c = correct11_interpolated(cal, raw[i].re, raw[i].im, raw[i].freq);
            // Exact equality is intended: the expected value comes from the same raw point and the
            // same calibration.
            EXPECT_EQ(app.state.data[i].re, c.first) << i;
            EXPECT_EQ(app.state.data[i].im, c.second) << i;
        }
    }

    window->interpolate_check->setChecked(false);
    EXPECT_FALSE(app.state.worker->interpolateCalibration.load());
    EXPECT_EQ(storedSetting(QStringLiteral("CalibrationInterpolation")).toBool(), false);
    {
        std::lock_guard<std::mutex> lock(app.state.dataLock);
        ASSERT_EQ(app.state.data.size(), raw.size());
        for (size_t i = 0; i < raw.size(); ++i) {
            // With the box off, the shown values must return to the plain correction, computed
            // again from the untouched raw data.
            const auto c = cal.correct11(raw[i].re, raw[i].im, raw[i].freq);
            EXPECT_EQ(app.state.data[i].re, c.first) << i;
        }
    }

    // The next start ticks the box from the setting.
    writeVantrelSetting(QStringLiteral("CalibrationInterpolation"), true);
    // The setting was last stored as false, so a ticked box here can only come from the value
    // written just before construction.
    Vantrel next;
    next.endProcess = [] {};
    auto *nextWindow = qobject_cast<CalibrationWindow *>(next.calibrationWindow);
    ASSERT_NE(nextWindow, nullptr);
    EXPECT_TRUE(nextWindow->interpolate_check->isChecked());
    EXPECT_TRUE(next.state.worker->interpolateCalibration.load());
}

} // namespace
