// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/BandsWindow.h"

#include "core/settings/BandsModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <set>

namespace {
// Limits are edited as text that can only hold a whole number of Hz (the default editor of a
// 64-bit number would be free text).
class LimitDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Makes the editor for the two limit columns. The validator matches the whole text: an
    // optional minus sign and 1 to 15 digits, so the largest entry, 999999999999999, fits a 64-bit
    // number easily. It is a child of the editor and goes away with it.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override {
        auto *editor = new QLineEdit(parent);
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("-?[0-9]{1,15}")), editor));
        return editor;
    }
};
} // namespace

BandsWindow::BandsWindow(BandsModel &model, const QIcon &icon, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , model_(model) {
    setWindowTitle(QStringLiteral("Manage bands"));
    setWindowIcon(icon);
    setMinimumSize(500, 300);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);

    // Closing the box in any way other than Yes counts as a refusal.
    confirmReset = [this] {
        return QMessageBox::warning(
                   this, QStringLiteral("Confirm reset"),
                   QStringLiteral("Are you sure you want to reset the bands to default?"),
                   QMessageBox::Yes | QMessageBox::Cancel) == QMessageBox::Yes;
    };
    // Called through the member at the time of the refusal, so a replacement set after
    // construction takes effect.
    refusalPresenter = [this](const QString &text) {
        QMessageBox::warning(this, QStringLiteral("Band not changed"), text);
    };

    auto *layout = new QVBoxLayout(this);
    bands_table = new QTableView;
    bands_table->setModel(&model_);
    bands_table->horizontalHeader()->setStretchLastSection(true);
    // The view does not take ownership of a delegate, so the table is made its parent. One
    // delegate serves both limit columns.
    auto *limits = new LimitDelegate(bands_table);
    bands_table->setItemDelegateForColumn(1, limits);
    bands_table->setItemDelegateForColumn(2, limits);
    layout->addWidget(bands_table);

    auto *addButton = new QPushButton(QStringLiteral("Add row"));
    auto *deleteButton = new QPushButton(QStringLiteral("Delete row"));
    auto *resetButton = new QPushButton(QStringLiteral("Reset bands"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(deleteButton);
    buttons->addWidget(resetButton);
    layout->addLayout(buttons);

    // Adding needs no selection, so it goes straight to the model; deleting and resetting go
    // through this window for the selection and the confirmation.
    connect(addButton, &QPushButton::clicked, &model_, &BandsModel::addRow);
    connect(deleteButton, &QPushButton::clicked, this, &BandsWindow::deleteRows);
    connect(resetButton, &QPushButton::clicked, this, &BandsWindow::resetBands);
    // Queued: the box must not open while the view is still closing its editor.
    connect(
        &model_, &BandsModel::editRefused, this,
        [this](const QString &text) { refusalPresenter(text); }, Qt::QueuedConnection);
}

// Collects row numbers before changing the model, since removing rows makes the selected indexes
// stale. The set merges several cells of one row: cells in rows 2, 2 and 5 give 5, then 2.
// Removing 2 first would turn row 5 into row 4. An empty selection removes nothing.
void BandsWindow::deleteRows() {
    std::set<int> rows;
    for (const QModelIndex &index : bands_table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    // From the bottom up, so the rows still to remove keep their numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        model_.removeRow(*it);
}

// Nothing changes unless confirmReset returns true.
void BandsWindow::resetBands() {
    if (confirmReset())
        model_.resetBands();
}
