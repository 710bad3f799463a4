// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/LimitLinesWindow.h"

#include "core/analysis/ChartQuantity.h"
#include "core/analysis/LimitLines.h"
#include "core/files/AtomicFile.h"
#include "gui/widgets/ScreenFit.h"
#include "gui/workbench/Workbench.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// Keeps limit segments in step between three places: the CSV text in the editor, the set in use
// held by the bench, and a file on disk. Applying parses the editor text and hands the segments to
// the bench; loading fills the editor from a file and then takes the same apply path. Saving
// writes the bench's set, not the editor text, so edits have to be applied before they can reach a
// file.
const QString kFilter = QStringLiteral("CSV files (*.csv);;All files (*.*)");
}

LimitLinesWindow::LimitLinesWindow(Workbench &bench, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , bench_(bench) {
    setWindowTitle(QStringLiteral("Limit lines"));
    setWindowIcon(bench.icon());
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);
    chooseFileToLoad = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Load limit lines"), QString(),
                                            kFilter);
    };
    chooseFileToSave = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save limit lines"), QString(),
                                            kFilter);
    };

    auto *layout = new QVBoxLayout(this);
    auto *help = new QLabel(
        QStringLiteral("One segment per row: chart, start and stop in Hz, lower and upper value "
                       "in the chart's unit (either may be empty). Charts: %1.")
            .arg(chart_quantity_names()
                     .join(QStringLiteral(", "))
                     // No line break inside a name such as |S11|.
                     .replace(QLatin1Char('|'), QStringLiteral("|\u2060"))));
    help->setWordWrap(true);
    layout->addWidget(help);
    text = new QPlainTextEdit;
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(text, 1);
    status = new QLabel;
    status->setWordWrap(true);
    // The status line shows file paths and parser messages; with the label's default format, text
    // that looks like markup would be rendered instead of shown literally.
    status->setTextFormat(Qt::PlainText);
    layout->addWidget(status);
    auto *buttons = new QHBoxLayout;
    // The helper borrows the local `buttons` by reference, so it may only run inside the
    // constructor. The slots outlive it and therefore capture just `this`.
    const auto add = [&](const QString &label, auto slot) {
        auto *b = new QPushButton(label);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    add(QStringLiteral("Apply"), [this] { apply(); });
    add(QStringLiteral("Clear"), [this] {
        // Writes the CSV form of an empty list rather than blanking the editor, then parses it
        // back like typed text, so the bench's lines are dropped at once.
        text->setPlainText(QString::fromUtf8(limits_csv({})));
        apply();
    });
    add(QStringLiteral("Load ..."), [this] {
        const QString path = chooseFileToLoad();
        if (!path.isEmpty())
            loadFrom(path);
    });
    add(QStringLiteral("Save ..."), [this] {
        const QString path = chooseFileToSave();
        if (path.isEmpty())
            return;
        // saveTo() leaves the status line alone, so the result is shown here; loadFrom() sets it
        // itself.
        const QString error = saveTo(path);
        status->setText(error.isEmpty() ? QStringLiteral("Saved to %1.").arg(path) : error);
    });
    layout->addLayout(buttons);
    screen_fit::resize(this, QSize(640, 360));
}

// Overwrites the editor, so edits that were not applied are lost.
void LimitLinesWindow::showCurrent() {
    text->setPlainText(QString::fromUtf8(limits_csv(bench_.limitLines())));
    status->setText(bench_.limitLines().empty()
                        ? QStringLiteral("No limit lines.")
                        : QStringLiteral("%1 segments in use.").arg(bench_.limitLines().size()));
}

bool LimitLinesWindow::apply() {
    const LimitFileResult r = parse_limits(text->toPlainText().toUtf8());
    if (!r.ok()) {
        // The parser's message is joined to a full stop here, and returning before setLimitLines()
        // is what keeps the old set whole.
        status->setText(r.error + QStringLiteral(". The limit lines in use are kept."));
        return false;
    }
    bench_.setLimitLines(r.segments);
    status->setText(r.segments.empty()
                        ? QStringLiteral("No limit lines.")
                        : QStringLiteral("%1 segments in use.").arg(r.segments.size()));
    return true;
}

QString LimitLinesWindow::loadFrom(const QString &path) {
    const LimitFileResult r = read_limits_file(path);
    if (!r.ok()) {
        // The two-argument arg() fills both places in one pass, so a path that contains "%2" is
        // not itself substituted.
        const QString error = QStringLiteral("%1: %2. Nothing was loaded.").arg(path, r.error);
        status->setText(error);
        return error;
    }
    // The text is rebuilt from the parsed segments, not copied from the file, so the file's own
    // layout is not kept. On a refused file the editor stays untouched.
    text->setPlainText(QString::fromUtf8(limits_csv(r.segments)));
    apply();
    return QString();
}

QString LimitLinesWindow::saveTo(const QString &path) {
    AtomicFile file(path);
    // The steps stop at the first failure, and commit() is reached only after the full write
    // succeeded.
    if (file.open() && file.write(limits_csv(bench_.limitLines())) && file.commit())
        return QString();
    return QStringLiteral("Could not save %1: %2").arg(path, file.errorString());
}
