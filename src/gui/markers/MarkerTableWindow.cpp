// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/markers/MarkerTableWindow.h"

#include "gui/markers/Marker.h"
#include "gui/widgets/ScreenFit.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Readout captions without their colon, as column headers.
QString header(QString caption) {
    // The caption is a copy, so it can be shortened in place: "Frequency:" becomes "Frequency". A
    // caption without a colon, such as the empty one of an unknown key, comes back unchanged.
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption;
}

} // namespace

// Keeps a reference to the caller's list, not a copy: later additions appear at the next refresh,
// and the list must outlive the window. The table stays empty until refresh is called.
MarkerTableWindow::MarkerTableWindow(const QList<Marker *> &markers, const QIcon &icon,
                                     QWidget *parent)
    : QWidget(parent, Qt::Window)
    , markers_(markers) {
    setWindowTitle(QStringLiteral("Marker table"));
    setWindowIcon(icon);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);
    auto *layout = new QVBoxLayout(this);
    table = new QTableWidget;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(table);
    auto *buttons = new QHBoxLayout;
    auto *copy = new QPushButton(QStringLiteral("Copy as text"));
    connect(copy, &QPushButton::clicked, this, &MarkerTableWindow::copyToClipboard);
    buttons->addStretch(1);
    buttons->addWidget(copy);
    layout->addLayout(buttons);
    screen_fit::resize(this, QSize(900, 300));
}

// Headers and row cells are built separately and matched by position, so a column added to one
// must be added to the other at the same place. Two readouts without deltas give four columns.
void MarkerTableWindow::refresh() {
    // Columns: the readouts the markers show (the first marker's choice, which Apply gives
    // every marker), then the deltas when any marker reads relative to another.
    QStringList keys = markers_.isEmpty() ? QStringList() : markers_.first()->fieldSelection;
    // Works on a copy, so the marker's own choice is untouched. With no markers the list is empty
    // and the loop below never reaches first().
    keys.removeDuplicates();
    QStringList captions;
    for (const QString &key : keys)
        captions << header(markers_.first()->fieldCaption(key));
    bool anyDelta = false;
    for (const Marker *m : markers_)
        anyDelta = anyDelta || m->delta();
    QStringList headers = {QStringLiteral("Marker"), QStringLiteral("Tracking")};
    headers += captions;
    if (anyDelta) {
        headers << QStringLiteral("\u0394 to");
        for (const QString &key : Marker::deltaKeys())
            headers << header(Marker::deltaCaption(key));
    }
    // clear() drops items and headers but keeps the table's dimensions. The column count is set
    // before the labels because labels go only to existing columns.
    table->clear();
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setRowCount(markers_.size());
    for (int row = 0; row < markers_.size(); ++row) {
        const Marker *m = markers_.at(row);
        QStringList cells = {m->name, tracking_name(m->search.tracking)};
        for (const QString &key : keys)
            cells << m->fieldText(key);
        if (anyDelta) {
            // A marker without a reference still gets its delta cells, so its row keeps the same
            // length as the others.
            cells << (m->delta() ? m->delta()->name : QString());
            for (const QString &key : Marker::deltaKeys())
                cells << m->deltaText(key);
        }
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
}

// Reads the table rather than the markers, so it gives the state of the last refresh. Before the
// first refresh there are no columns and the result is a single line break.
QString MarkerTableWindow::text() const {
    QStringList lines;
    QStringList headers;
    for (int c = 0; c < table->columnCount(); ++c)
        headers << table->horizontalHeaderItem(c)->text();
    lines << headers.join(QLatin1Char('\t'));
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        // A missing item becomes an empty text, which keeps the later columns under their headers.
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void MarkerTableWindow::fitToTable() {
    // Done first, because the header length used below is the sum of the column widths.
    table->resizeColumnsToContents();
    const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    const int width = table->horizontalHeader()->length() + 2 * table->frameWidth() + margins +
                      table->verticalScrollBar()->sizeHint().width();
    // The vertical header is hidden, but its length still gives the total height of the rows. With
    // 100 pixels of rows and header, adding 120 gives 220, so the minimum of 250 applies.
    const int rows = table->verticalHeader()->length() + table->horizontalHeader()->height();
    screen_fit::resize(this, QSize(std::max(width, 400), std::max(rows + 120, 250)));
}

void MarkerTableWindow::copyToClipboard() {
    // text() reads the table, so it is rebuilt first to copy the current readouts.
    refresh();
    QApplication::clipboard()->setText(text());
}
