// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QTableWidget;
class Vantrel;

// The "Memories" window: the reference (memory 1), the stored memories and the hold traces,
// each with its visibility box, name and colour; "Store" keeps the sweep shown, "Remove" and
// "Save as Touchstone ..." act on the selected memory; the min-hold and max-hold boxes and
// "Reset holds".
class MemoriesWindow : public QWidget {
    Q_OBJECT
public:
    explicit MemoriesWindow(Vantrel &app);

    void refresh();
    // Writes the selected row's memory; the error text when that failed or nothing is chosen.
    QString saveSelectedTo(const QString &path);

    QTableWidget *table = nullptr;
    QCheckBox *minHold = nullptr;
    QCheckBox *maxHold = nullptr;
    // The save dialog; tests replace it (empty cancels).
    std::function<QString()> chooseFileToSave;

private:
    Vantrel &app_;
    bool filling_ = false;
};
