// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/SweepFiles.h"
#include "core/app/CommandLine.h"
#include "core/log/LoggedErrors.h"
#include "core/log/Logging.h"
#include "core/touchstone/Touchstone.h"
#include "core/touchstone/TouchstoneWriter.h"
#include "gui/app/Vantrel.h"

#include <QDir>
#include <QFileDialog>

#include <algorithm>
#include <mutex>
#include <new>

namespace {
const vlog::Logger logger("Vantrel.Vantrel");
const QString kFilter = QStringLiteral("Touchstone Files (*.s1p *.s2p);;All files (*.*)");

// The chosen file name, or empty when the dialog was cancelled or nothing was chosen.
QString askSaveFileName(QWidget *parent, const QString &suffix) {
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

SweepFiles::SweepFiles(Vantrel &window)
    : QObject(&window)
    , window_(window) {}

void SweepFiles::loadSweepFile() {
    const QString path = QFileDialog::getOpenFileName(&window_, QString(), QString(), kFilter);
    if (!path.isEmpty())
        loadSweepFrom(path);
}

void SweepFiles::loadSweepFrom(const QString &path) {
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
            window_.showFourParameters(all.s11data(), all.s21data(), all.s12data(), all.s22data(),
                                       path);
            return;
        }
        window_.saveData(std::move(t.sdata[0]), std::move(t.sdata[1]), path);
    } catch (const std::bad_alloc &) {
        showOutOfMemory(path);
        return;
    }
    window_.dataUpdated();
}

void SweepFiles::loadFileArguments(const QStringList &arguments) {
    loadFiles(fileArguments(arguments));
}

void SweepFiles::loadFiles(const QStringList &paths) {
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
    window_.showStatus(text);
}

void SweepFiles::loadReferenceFile() {
    const QString path = QFileDialog::getOpenFileName(&window_, QString(), QString(), kFilter);
    if (!path.isEmpty())
        loadReferenceFrom(path);
}

void SweepFiles::loadReferenceFrom(const QString &path) {
    try {
        Touchstone t(path);
        t.keep = {{true, true, false, false}}; // a reference is S11 and S21 alone
        if (!readTouchstone(t))
            return;
        window_.resetReference();
        window_.setReference(t.s11data(), t.s21data(), path);
    } catch (const std::bad_alloc &) {
        showOutOfMemory(path);
    }
}

// The file's lists are freed by now, so the message box has the memory it needs.
void SweepFiles::showOutOfMemory(const QString &path) {
    window_.showError(
        QStringLiteral("Could not load %1\nNot enough memory to hold its data: the data "
                       "shown before is kept.")
            .arg(path),
        {path});
}

bool SweepFiles::readTouchstone(Touchstone &file) {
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
            window_.showStatus(file.notices().join(QStringLiteral("; ")), 8000);
        return true;
    }
    window_.showError(QStringLiteral("Could not load %1\n%2").arg(file.filename, why),
                      {file.filename});
    return false;
}

void SweepFiles::exportFileS1P() {
    if (window_.state.s11()->empty()) {
        window_.warningPresenter(QStringLiteral("No data to save"),
                                 QStringLiteral("There is no data to save."));
        return;
    }
    const QString path = askSaveFileName(&window_, QStringLiteral("s1p"));
    if (path.isEmpty())
        return;
    const QString error = exportS1PTo(path);
    if (!error.isEmpty())
        window_.showError(error, {path});
}

void SweepFiles::exportFileS2P() {
    if (window_.state.s21()->empty()) {
        window_.warningPresenter(QStringLiteral("No S21 data to save"),
                                 QStringLiteral("There is no S21 data to save."));
        return;
    }
    const QString path = askSaveFileName(&window_, QStringLiteral("s2p"));
    if (path.isEmpty())
        return;
    const QString error = exportS2PTo(path);
    if (!error.isEmpty())
        window_.showError(error, {path});
}

QString SweepFiles::exportS1PTo(const QString &path) {
    logger.debug(QStringLiteral("Save S1P file to %1").arg(path));
    const auto s11 = window_.state.s11();
    if (s11->empty()) {
        logger.warning(QStringLiteral("No data stored, nothing written."));
        return {};
    }
    // The writer logs opening, writing, the outcome and any failure itself.
    QString error;
    if (!write_s1p(path, *s11, &error))
        return QStringLiteral("Error during file export: %1").arg(error);
    window_.showStatus(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)), 10000);
    return {};
}

QString SweepFiles::exportS2PTo(const QString &path) {
    logger.debug(QStringLiteral("Save S2P file to %1").arg(path));
    const SweepSnapshotPtr shown = window_.state.snapshot();
    const DatapointList &s11 = *shown->s11, &s21 = *shown->s21;
    if (s11.empty() || s21.empty()) {
        logger.warning(QStringLiteral("No data stored, nothing written."));
        return {};
    }
    // The writer logs opening, writing, the outcome and any failure itself.
    QString error;
    if (!write_s2p(path, s11, s21, &error))
        return QStringLiteral("Error during file export: %1").arg(error);
    window_.showStatus(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)), 10000);
    return {};
}
