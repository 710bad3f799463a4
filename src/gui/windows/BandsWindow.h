// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

class BandsModel;
class QTableView;

// "Manage bands": edits the band list in place; every edit is saved at once.
class BandsWindow : public QWidget {
    Q_OBJECT
public:
    BandsWindow(BandsModel &model, const QIcon &icon, QWidget *parent = nullptr);

    // Removes every row holding a selected cell, each once.
    void deleteRows();
    // Back to the default bands after the user confirms.
    void resetBands();

    // Asks before a reset; a modal "Confirm reset" box unless a test replaces it.
    std::function<bool()> confirmReset;
    // Shows why an edit was refused; a modal box unless a test replaces it.
    std::function<void(const QString &)> refusalPresenter;

    QTableView *bands_table = nullptr;

private:
    BandsModel &model_;
};
