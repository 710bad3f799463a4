// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For GUI tests that also save pictures for a person to look at: VANTREL_SHOTS_FONT (points)
// and VANTREL_SHOTS_DARK go into the settings before the main window starts, and shots go to
// VANTREL_SHOTS_DIR named NAME-<points>pt-<light|dark>.png. Run under xvfb-run with
// QT_QPA_PLATFORM=xcb.

#include "GuiTestApp.h"

#include <QDir>
#include <QWidget>

// Writes the look asked for into the settings; call after clearVantrelSettings.
inline void applyShotsLook() {
    const QString font = qEnvironmentVariable("VANTREL_SHOTS_FONT");
    if (!font.isEmpty())
        writeVantrelSetting("FontSize", font);
    if (qEnvironmentVariableIsSet("VANTREL_SHOTS_DARK"))
        writeVantrelSetting("DarkMode", true);
}

// Fresh settings for a main window with six charts (the default four, S11 VSWR and S21 Phase)
// in the look asked for, asking nothing of the network.
inline void prepareSixChartWindowShot() {
    clearVantrelSettings();
    writeVantrelSetting("CheckForUpdates", "No");
    writeVantrelSetting("Chart02", "S11 VSWR");
    writeVantrelSetting("Chart12", "S21 Phase");
    applyShotsLook();
}

// Saves the widget's picture when VANTREL_SHOTS_DIR is set.
inline void saveShot(QWidget *widget, const QString &name) {
    const QString dir = qEnvironmentVariable("VANTREL_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    const QString tag =
        QStringLiteral("-%1pt-%2")
            .arg(qEnvironmentVariable("VANTREL_SHOTS_FONT", QStringLiteral("10")),
                 qEnvironmentVariableIsSet("VANTREL_SHOTS_DARK") ? QStringLiteral("dark")
                                                                 : QStringLiteral("light"));
    widget->grab().save(QDir(dir).filePath(name + tag + QStringLiteral(".png")));
}
