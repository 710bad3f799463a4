// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/MemoriesWindow.h"

#include "core/touchstone/TouchstoneWriter.h"
#include "gui/app/TraceMemories.h"
#include "gui/app/Vantrel.h"
#include "gui/widgets/ScreenFit.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

// Shows the window's memories in a table and passes the user's actions on to the main window and
// its trace memories. The table holds no data of its own: refresh rebuilds it from memoryRows(),
// and a table row number is the index handed back for showing, renaming, removing and saving. The
// order of the rows therefore has to match that list. Edits arrive through itemChanged, which the
// filling_ flag silences while refresh writes the cells.
MemoriesWindow::MemoriesWindow(Vantrel &app)
    : QWidget(&app, Qt::Window)
    , app_(app) {
    setWindowTitle(QStringLiteral("Memories"));
    setWindowIcon(app.icon);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);
    chooseFileToSave = [this] {
        return QFileDialog::getSaveFileName(
            this, QStringLiteral("Save memory"), QString(),
            QStringLiteral("Touchstone Files (*.s1p *.s2p);;All files (*.*)"));
    };
    auto *layout = new QVBoxLayout(this);
    table = new QTableWidget(0, 3);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Shown"), QStringLiteral("Memory"), QStringLiteral("Points")});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(table, 1);
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // itemChanged also fires for changes made by code. Without this check, filling the table
        // would send each name and check state back to the application as if the user had edited
        // it.
        if (filling_)
            return;
        const int row = item->row();
        if (item->column() == 0)
            app_.setMemoryVisible(row, item->checkState() == Qt::Checked);
        else if (item->column() == 1)
            app_.renameMemory(row, item->text());
    });

    auto *buttons = new QHBoxLayout;
    // `auto slot` lets one helper take lambdas of different types. It captures by reference, which
    // is fine because it is called only inside this constructor; the slots given to it capture
    // `this` alone.
    const auto add = [&](QBoxLayout *into, const QString &text, auto slot) {
        auto *b = new QPushButton(text);
        connect(b, &QPushButton::clicked, this, slot);
        into->addWidget(b);
    };
    add(buttons, QStringLiteral("Store"), [this] { app_.storeMemory(); });
    add(buttons, QStringLiteral("Remove"), [this] { app_.removeMemory(table->currentRow()); });
    add(buttons, QStringLiteral("Save as Touchstone ..."), [this] {
        const QString path = chooseFileToSave();
        // An empty path means the dialog was cancelled, which is no error and shows no message.
        if (path.isEmpty())
            return;
        const QString error = saveSelectedTo(path);
        if (!error.isEmpty())
            app_.showError(error, {path});
    });
    layout->addLayout(buttons);
    auto *holds = new QHBoxLayout;
    minHold = new QCheckBox(QStringLiteral("Min hold"));
    maxHold = new QCheckBox(QStringLiteral("Max hold"));
    holds->addWidget(minHold);
    holds->addWidget(maxHold);
    add(holds, QStringLiteral("Reset holds"), [this] { app_.memories->resetHolds(); });
    holds->addStretch(1);
    layout->addLayout(holds);
    connect(minHold, &QCheckBox::toggled, this,
            [this](bool on) { app_.memories->setHold(TraceMemories::Kind::MinHold, on); });
    connect(maxHold, &QCheckBox::toggled, this,
            [this](bool on) { app_.memories->setHold(TraceMemories::Kind::MaxHold, on); });
    screen_fit::resize(this, QSize(520, 320));
}

void MemoriesWindow::refresh() {
    filling_ = true;
    const QList<Vantrel::MemoryRow> rows = app_.memoryRows();
    table->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        auto *shown = new QTableWidgetItem;
        // ItemIsEditable is left out, so the cell offers its check box but no text entry.
        shown->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        shown->setCheckState(rows[r].visible ? Qt::Checked : Qt::Unchecked);
        // The alpha is raised to full so that a translucent trace colour still gives a solid
        // swatch.
        QColor swatch = rows[r].color;
        swatch.setAlpha(255);
        shown->setBackground(swatch);
        // The table owns its items and deletes the one it replaces, so a refresh over existing
        // rows needs no clean-up.
        table->setItem(r, 0, shown);
        auto *name = new QTableWidgetItem(rows[r].name);
        if (!rows[r].renamable)
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        table->setItem(r, 1, name);
        auto *points = new QTableWidgetItem(QString::number(rows[r].points));
        points->setFlags(points->flags() & ~Qt::ItemIsEditable);
        table->setItem(r, 2, points);
    }
    filling_ = false;
}

// Reads the rows afresh and checks the selection against them, since the table may have no current
// row or be older than the list.
QString MemoriesWindow::saveSelectedTo(const QString &path) {
    const QList<Vantrel::MemoryRow> rows = app_.memoryRows();
    const int row = table->currentRow();
    if (row < 0 || row >= rows.size() || rows[row].s11.empty())
        return QStringLiteral("Choose a memory with points to save.");
    QString error;
    // S21 is written when it has at least as many points as S11: 101 and 101 give an S2P file, 101
    // and 60 an S1P file. The extension in `path` plays no part in this choice.
    const bool ok = rows[row].s21.size() >= rows[row].s11.size()
                        ? write_s2p(path, rows[row].s11, rows[row].s21, &error)
                        : write_s1p(path, rows[row].s11, &error);
    return ok ? QString() : QStringLiteral("Could not save %1\n%2").arg(path, error);
}
