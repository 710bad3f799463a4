// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/FilesWindow.h"

#include "core/log/Logging.h"
#include "core/touchstone/CsvWriter.h"
#include "gui/app/BenchSetup.h"
#include "gui/app/SweepFiles.h"
#include "gui/app/Vantrel.h"

#include <QFileDialog>

#include <QGroupBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <mutex>

namespace {
const vlog::Logger logger("Vantrel.Vantrel");
}

// The window is a child of `app` yet, through Qt::Window, a top-level window of its own, and it is
// deleted with its parent. `app->icon` is read here and must be set by now, while `sweepFiles` and
// `benchSetup` are looked up only when a button is clicked.
FilesWindow::FilesWindow(Vantrel *app)
    : QWidget(app, Qt::Window)
    , app_(app) {
    setWindowTitle(QStringLiteral("Files"));
    setWindowIcon(app->icon);
    setMinimumWidth(200);
    // A plain QWidget does not react to Escape by itself, as a QDialog would.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);

    auto *layout = new QVBoxLayout(this);
    const auto group = [&](const QString &title) {
        auto *box = new QGroupBox(title);
        box->setMaximumWidth(300);
        layout->addWidget(box);
        return new QVBoxLayout(box);
    };
    // `slot` is `auto` because each lambda passed in has its own type. Those lambdas run after the
    // constructor has returned, so they capture `app` by value.
    const auto button = [this](QVBoxLayout *into, const QString &text, auto slot) {
        auto *b = new QPushButton(text);
        connect(b, &QPushButton::clicked, this, slot);
        into->addWidget(b);
    };
    QVBoxLayout *import = group(QStringLiteral("Import file"));
    button(import, QStringLiteral("Load as sweep"), [app] { app->sweepFiles->loadSweepFile(); });
    button(import, QStringLiteral("Load reference"),
           [app] { app->sweepFiles->loadReferenceFile(); });
    QVBoxLayout *exportBox = group(QStringLiteral("Export file"));
    button(exportBox, QStringLiteral("Save file (S1P)"),
           [app] { app->sweepFiles->exportFileS1P(); });
    button(exportBox, QStringLiteral("Save file (S2P)"),
           [app] { app->sweepFiles->exportFileS2P(); });
    button(exportBox, QStringLiteral("Save CSV ..."), [this] { exportFileCSV(); });
    QVBoxLayout *setup = group(QStringLiteral("Set-up"));
    button(setup, QStringLiteral("Save set-up ..."), [app] { app->benchSetup->saveSetupFile(); });
    button(setup, QStringLiteral("Load set-up ..."), [app] { app->benchSetup->loadSetupFile(); });
}

// S11 alone decides whether there is anything to save, before a dialog opens.
void FilesWindow::exportFileCSV() {
    if (app_->state.s11()->empty()) {
        app_->warningPresenter(QStringLiteral("No data to save"),
                               QStringLiteral("There is no data to save."));
        return;
    }
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "filter" becomes "filter.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilter(QStringLiteral("CSV files (*.csv);;All files (*.*)"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // value(0) gives an empty string for an empty list, where at(0) would assert.
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return;
    const QString error = exportCSVTo(path);
    if (!error.isEmpty())
        app_->showError(error, {path});
}

// Returns an empty string on success, otherwise the message, which exportFileCSV shows.
QString FilesWindow::exportCSVTo(const QString &path) {
    logger.debug(QStringLiteral("Save CSV file to %1").arg(path));
    // Taken after the dialog has closed; both lists come from this one snapshot, held until the
    // file is written.
    const SweepSnapshotPtr shown = app_->state.snapshot();
    QString error;
    if (!write_csv(path, *shown->s11, *shown->s21, &error))
        return QStringLiteral("Error during file export: %1").arg(error);
    app_->showStatus(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)), 10000);
    return {};
}
