// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class Workbench;

// The "Limit lines" window: the limit lines of every chart as their CSV text, edited in place,
// loaded from and saved to a CSV file, and applied to the charts. A text with any fault is
// refused whole with its line, and the charts keep the lines they had.
class LimitLinesWindow : public QWidget {
    Q_OBJECT
public:
    LimitLinesWindow(Workbench &bench, QWidget *parent);

    // Shows the lines in use.
    void showCurrent();
    // Applies the text; false (and the reason shown under it) when it has a fault.
    bool apply();
    // Reads a CSV file into the text and applies it; the error text when it was refused.
    QString loadFrom(const QString &path);
    // Writes the lines in use; the error text when that failed.
    QString saveTo(const QString &path);

    QPlainTextEdit *text = nullptr;
    QLabel *status = nullptr;
    // File dialogs; tests replace them (an empty name cancels).
    std::function<QString()> chooseFileToLoad;
    std::function<QString()> chooseFileToSave;

private:
    Workbench &bench_;
};
