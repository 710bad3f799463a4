// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class Vantrel;

// The "Files" tool window: load a Touchstone file as sweep or reference, save S1P, S2P or CSV.
class FilesWindow : public QWidget {
    Q_OBJECT
public:
    explicit FilesWindow(Vantrel *app);

    // "Save CSV ...": asks for a file name, then exportCSVTo.
    void exportFileCSV();
    // Writes the current sweep (S21 too when there is one) as CSV; the error text, or empty.
    QString exportCSVTo(const QString &path);

private:
    Vantrel *app_;
};
