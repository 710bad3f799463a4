// SPDX-License-Identifier: GPL-3.0-or-later
// Marker readouts show their labels and values whole at every offered font size. With
// VANTREL_SCREENSHOT_DIR set, the marker column and the marker, sweep and band windows are
// also saved as pictures there (run under xvfb-run to look at them).
#include "GuiTestApp.h"

#include "core/rf/RFTools.h"
#include "gui/app/MarkerPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Marker.h"
#include "gui/markers/MarkerSettingsWindow.h"
#include "gui/windows/BandsWindow.h"
#include "gui/windows/DisplaySettingsWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Three points around 123.456789 MHz whose middle one has impedance z.
DatapointList pointsWith(Complex z) {
    const Complex g = reflection_coefficient(z);
    return {{123456000, g.real(), g.imag()},
            {123456789, g.real(), g.imag()},
            {123457000, g.real(), g.imag()}};
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

void shoot(QWidget *w, const QString &name) {
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Every visible label of the box is at least as wide as its text needs.
void expectWhole(QGroupBox *box) {
    for (QLabel *label : box->findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->width(), label->sizeHint().width())
            << box->title().toStdString() << " at " << box->font().pointSizeF() << " pt: box "
            << box->width() << " px, at most " << box->maximumWidth() << " px";
        EXPECT_LE(label->geometry().right(), box->contentsRect().right());
    }
}

TEST(MarkerReadouts, TextsFitAtEveryFontSize) {
    clearVantrelSettings();
    const QFont original = QApplication::font();
    // The widest last, for the pictures.
    const Complex impedances[] = {
        {12.5, 3000.0}, {1234.0, -4567.0}, {52.67, 0.904}, {0.01234, -0.0999}};
    for (int size : {7, 8, 9, 10, 11, 12}) {
        SCOPED_TRACE(size);
        QFont font = original;
        font.setPointSize(size);
        QApplication::setFont(font);
        Vantrel w;
        w.endProcess = [] {};
        w.resize(1400, 1000);
        w.changeFont(font);
        w.markers[1]->setFieldSelection(Marker::fieldKeys());
        w.show();
        for (const Complex z : impedances) {
            const DatapointList points = pointsWith(z);
            // Each frequency change makes the window refill every marker from its own (empty)
            // sweep, so all are moved first and filled afterwards.
            for (Marker *m : w.markers)
                m->setFrequency(QStringLiteral("123456789"));
            for (Marker *m : w.markers) {
                m->findLocation(points);
                m->resetLabels();
                m->updateLabels(points, points);
            }
            settle();
            for (Marker *m : w.markers)
                expectWhole(m->getGroupBox());
        }
        if (size == 7 || size == 12) {
            shoot(w.markerPanel->marker_frame, QStringLiteral("marker-readouts-%1pt").arg(size));
            MarkerSettingsWindow *ms = w.displaySetupWindow->marker_window;
            ms->show();
            settle();
            expectWhole(ms->exampleMarker->getGroupBox());
            shoot(ms, QStringLiteral("marker-settings-%1pt").arg(size));
            w.sweepSettingsWindow->band_list->setCurrentIndex(7);
            w.sweepSettingsWindow->show();
            settle();
            shoot(w.sweepSettingsWindow, QStringLiteral("sweep-settings-%1pt").arg(size));
            w.displaySetupWindow->bandsWindow->show();
            settle();
            shoot(w.displaySetupWindow->bandsWindow, QStringLiteral("bands-%1pt").arg(size));
            ms->hide();
            w.sweepSettingsWindow->hide();
            w.displaySetupWindow->bandsWindow->hide();
        }
        w.hide();
    }
    QApplication::setFont(original);
}

} // namespace
