// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the calibration window's GUI tests (header only, so the core tests need no QtWidgets):
// the main window with its calibration window, every box the window shows recorded and
// answered by title, and screenshots when VANTREL_SCREENSHOT_DIR names a folder.

#include "GuiTestApp.h"
#include "Wait.h"

#include "MainWindowDriver.h"
#include "core/sweep/SweepWorker.h"

#include "gui/app/BenchSetup.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/MarkerPanel.h"
#include "gui/app/SweepFiles.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/calibration/CalibrationWindow.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

// One box as it was shown.
struct ShownBox {
    QString title;
    QString text;
    // The text as read: rich text without its markup and invisible characters, plain text as
    // it is.
    QString plain;
    int buttons = 0;
    QStringList buttonTexts; // as the box shows them
    int defaultButton = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    bool hasParent = false;
};

// Saves a picture of a widget as NAME.png in VANTREL_SCREENSHOT_DIR, when that is set.
inline void screenshot(QWidget *widget, const QString &name) {
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const bool wasVisible = widget->isVisible();
    widget->show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    if (!wasVisible)
        widget->hide();
}

// For looking at the windows: VANTREL_SCREENSHOT_FONT sets the application's point size and
// VANTREL_SCREENSHOT_DARK a dark palette.
inline void screenshotLook() {
    bool ok = false;
    const int points = qEnvironmentVariableIntValue("VANTREL_SCREENSHOT_FONT", &ok);
    if (ok && points > 0) {
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    if (qEnvironmentVariableIsSet("VANTREL_SCREENSHOT_DARK")) {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(45, 45, 45));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Button, QColor(60, 60, 60));
        dark.setColor(QPalette::ButtonText, Qt::white);
        dark.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
        dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
        dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
        QApplication::setPalette(dark);
    }
}

class CalibrationHarness {
public:
    CalibrationHarness() {
        screenshotLook();
        window = std::make_unique<Vantrel>();
        window->errorPresenter = [this](const QString &text) { errors << text; };
        window->endProcess = [] {};
        cal = static_cast<CalibrationWindow *>(window->calibrationWindow);
        cal->runBox = [this](QMessageBox &box) { return answerBox(box); };
        // Loading a file offers to sweep its range; these tests keep their own range.
        cal->askSweepToRange = [this](const QString &text) {
            sweepRangeOffers << text;
            return false;
        };
    }
    ~CalibrationHarness() {
        window->state.worker->stopped = true;
        window->state.threadpool.waitForDone();
    }

    // The answer to a box with this title; boxes without one are answered with Cancel (or Ok
    // when that is their only button) and counted as unexpected.
    std::map<QString, std::function<int()>> answers;
    QStringList sweepRangeOffers;

    int answerBox(QMessageBox &box) {
        ShownBox shown;
        shown.title = box.windowTitle();
        shown.text = box.text();
        shown.plain = box.textFormat() == Qt::RichText
                          ? QTextDocumentFragment::fromHtml(box.text())
                                .toPlainText()
                                .remove(QChar(0x2060)) // invisible joiners
                          : box.text();
        shown.buttons = int(box.standardButtons());
        for (QAbstractButton *b : box.buttons())
            shown.buttonTexts << b->text();
        if (box.defaultButton())
            shown.defaultButton = int(box.standardButton(box.defaultButton()));
        shown.icon = box.icon();
        shown.format = box.textFormat();
        shown.hasParent = box.parentWidget() != nullptr;
        boxes << shown;
        QString name = shown.title;
        screenshot(&box, QStringLiteral("box-") + name.replace(QLatin1Char(' '), '-'));
        const auto answer = answers.find(shown.title);
        if (answer != answers.end())
            return answer->second();
        if (shown.buttons == QMessageBox::Ok)
            return QMessageBox::Ok;
        ADD_FAILURE() << "unexpected box: " << shown.title.toStdString();
        return QMessageBox::Cancel;
    }

    QStringList titles() const {
        QStringList out;
        for (const ShownBox &b : boxes)
            out << b.title;
        return out;
    }

    DatapointList data() {
        std::lock_guard<std::mutex> lock(window->state.dataLock);
        return window->state.data;
    }
    DatapointList data21() {
        std::lock_guard<std::mutex> lock(window->state.dataLock);
        return window->state.data21;
    }

    std::unique_ptr<Vantrel> window;
    CalibrationWindow *cal = nullptr;
    QStringList errors;
    QList<ShownBox> boxes;
};
