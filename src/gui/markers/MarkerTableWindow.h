// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class Marker;
class QTableWidget;

// The "Marker table" window: every marker in one table, a row each (its readouts, its delta
// to the reference marker, its tracking), refreshed with the markers, and "Copy as text" for
// a report or a spreadsheet (tab-separated, a header line first).
class MarkerTableWindow : public QWidget {
    Q_OBJECT
public:
    MarkerTableWindow(const QList<Marker *> &markers, const QIcon &icon, QWidget *parent = nullptr);

    // Rebuilds the table from the markers' current readouts.
    void refresh();
    // The table as tab-separated text, a header line first.
    QString text() const;
    void copyToClipboard();
    // Opens wide enough for every column, as far as the screen allows.
    void fitToTable();

    QTableWidget *table = nullptr;

private:
    const QList<Marker *> &markers_;
};
