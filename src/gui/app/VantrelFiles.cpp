// SPDX-License-Identifier: GPL-3.0-or-later
// Touchstone files: loading a sweep or a reference, exporting S1P and S2P.
#include "core/app/CommandLine.h"
#include "core/log/LoggedErrors.h"
#include "core/log/Logging.h"
#include "core/touchstone/Touchstone.h"
#include "core/touchstone/TouchstoneWriter.h"
#include "gui/app/Vantrel.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <mutex>
#include <new>

namespace {
// Loads Touchstone files as the current sweep or as the reference, and exports the stored sweep as
// S1P or S2P. Each action is split in two: one function asks for the path, and another does the
// work for a given path without a file dialog. Loading goes through readTouchstone, and stored
// data is replaced only after it has accepted the file. Exporting copies the lists under
// state.dataLock and writes the copies after releasing it.
const vlog::Logger logger("Vantrel.Vantrel");
const QString kFilter = QStringLiteral("Touchstone Files (*.s1p *.s2p);;All files (*.*)");

// The chosen file name, or empty when the dialog was cancelled or nothing was chosen.
QString askSaveFileName(QWidget *parent, const QString &suffix) {
    // A dialog object is used because the static getSaveFileName takes no default suffix. With the
    // suffix s1p, a name typed as antenna becomes antenna.s1p.
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilter(kFilter);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        logger.debug(QStringLiteral("No file name selected."));
    return path;
}
} // namespace

namespace {
// The local Touchstone files among the dropped items, in their order.
QStringList droppedTouchstones(const QMimeData *mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        const QString path = url.toLocalFile();
        if (path.endsWith(QLatin1String(".s1p"), Qt::CaseInsensitive) ||
            path.endsWith(QLatin1String(".s2p"), Qt::CaseInsensitive))
            paths << path;
    }
    return paths;
}
} // namespace

void Vantrel::dragEnterEvent(QDragEnterEvent *event) {
    if (!droppedTouchstones(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Vantrel::dropEvent(QDropEvent *event) {
    const QStringList paths = droppedTouchstones(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    loadFiles(paths);
}

void Vantrel::loadSweepFile() {
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), kFilter);
    if (!path.isEmpty())
        loadSweepFrom(path);
}

void Vantrel::loadSweepFrom(const QString &path) {
    try {
        // S12 and S22 cost as much memory as the sweep and are zeros in a one-path
        // measurement's file: they are read only when the file holds something there.
        Touchstone t(path);
        t.keep = {{true, true, false, false}};
        if (!readTouchstone(t))
            return;
        if (t.heldValues(2) || t.heldValues(3)) {
            t.sdata = {};
            Touchstone all(path);
            if (!readTouchstone(all))
                return;
            showFourParameters(all.s11data(), all.s21data(), all.s12data(), all.s22data(), path);
            return;
        }
        saveData(std::move(t.sdata[0]), std::move(t.sdata[1]), path);
    } catch (const std::bad_alloc &) {
        showOutOfMemory(path);
        return;
    }
    dataUpdated();
}

void Vantrel::loadFileArguments(const QStringList &arguments) {
    loadFiles(fileArguments(arguments));
}

void Vantrel::loadFiles(const QStringList &paths) {
    if (paths.isEmpty())
        return;
    loadSweepFrom(paths.first());
    if (paths.size() > 1)
        loadReferenceFrom(paths.at(1));
    if (paths.size() <= 2)
        return;
    // The window shows one sweep and one reference; the rest are named, not lost in silence.
    const QStringList rest = paths.mid(2);
    const QString text =
        QStringLiteral("Loaded %1 as the sweep and %2 as the reference; %3 not loaded: %4")
            .arg(QDir::toNativeSeparators(paths.at(0)), QDir::toNativeSeparators(paths.at(1)),
                 rest.size() == 1 ? QStringLiteral("1 more file")
                                  : QStringLiteral("%1 more files").arg(rest.size()),
                 QDir::toNativeSeparators(rest.join(QStringLiteral(", "))));
    logger.warning(text);
    showStatus(text);
}

void Vantrel::loadReferenceFile() {
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), kFilter);
    if (!path.isEmpty())
        loadReferenceFrom(path);
}

void Vantrel::loadReferenceFrom(const QString &path) {
    try {
        Touchstone t(path);
        t.keep = {{true, true, false, false}}; // a reference is S11 and S21 alone
        if (!readTouchstone(t))
            return;
        resetReference();
        setReference(t.s11data(), t.s21data(), path);
    } catch (const std::bad_alloc &) {
        showOutOfMemory(path);
    }
}

// The file's lists are freed by now, so the message box has the memory it needs.
void Vantrel::showOutOfMemory(const QString &path) {
    showError(QStringLiteral("Could not load %1\nNot enough memory to hold its data: the data "
                             "shown before is kept.")
                  .arg(path),
              {path});
}

bool Vantrel::readTouchstone(Touchstone &file) {
    // The reader logs its failure and keeps what it read before it; a part of a file would
    // replace good data with something else, so a failed read replaces nothing.
    LoggedErrors errors;
    const bool ok = file.load();
    QString why;
    if (!ok) {
        why = errors.messages().value(0, QStringLiteral("The file could not be read."));
        // Where it broke, as the command-line tool says it.
        if (file.failureLine() > 0)
            why = QStringLiteral("line %1: %2").arg(file.failureLine()).arg(why);
    } else if (file.s11data().empty())
        why = QStringLiteral("The file holds no data points.");
    if (why.isEmpty()) {
        // Such as a one-port file named .s2p, whose S21 then stays empty.
        if (!file.notices().isEmpty())
            showStatus(file.notices().join(QStringLiteral("; ")), 8000);
        return true;
    }
    showError(QStringLiteral("Could not load %1\n%2").arg(file.filename, why), {file.filename});
    return false;
}

void Vantrel::exportFileS1P() {
    if (state.s11()->empty()) {
        warningPresenter(QStringLiteral("No data to save"),
                         QStringLiteral("There is no data to save."));
        return;
    }
    const QString path = askSaveFileName(this, QStringLiteral("s1p"));
    if (path.isEmpty())
        return;
    const QString error = exportS1PTo(path);
    if (!error.isEmpty())
        showError(error, {path});
}

void Vantrel::exportFileS2P() {
    if (state.s21()->empty()) {
        warningPresenter(QStringLiteral("No S21 data to save"),
                         QStringLiteral("There is no S21 data to save."));
        return;
    }
    const QString path = askSaveFileName(this, QStringLiteral("s2p"));
    if (path.isEmpty())
        return;
    const QString error = exportS2PTo(path);
    if (!error.isEmpty())
        showError(error, {path});
}

QString Vantrel::exportS1PTo(const QString &path) {
    logger.debug(QStringLiteral("Save S1P file to %1").arg(path));
    const auto s11 = state.s11();
    if (s11->empty()) {
        logger.warning(QStringLiteral("No data stored, nothing written."));
        return {};
    }
    // The writer logs opening, writing, the outcome and any failure itself.
    QString error;
    if (!write_s1p(path, *s11, &error))
        return QStringLiteral("Error during file export: %1").arg(error);
    showStatus(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)), 10000);
    return {};
}

QString Vantrel::exportS2PTo(const QString &path) {
    logger.debug(QStringLiteral("Save S2P file to %1").arg(path));
    const SweepSnapshotPtr shown = state.snapshot();
    const DatapointList &s11 = *shown->s11, &s21 = *shown->s21;
    if (s11.empty() || s21.empty()) {
        logger.warning(QStringLiteral("No data stored, nothing written."));
        return {};
    }
    // The writer logs opening, writing, the outcome and any failure itself.
    QString error;
    if (!write_s2p(path, s11, s21, &error))
        return QStringLiteral("Error during file export: %1").arg(error);
    showStatus(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)), 10000);
    return {};
}
