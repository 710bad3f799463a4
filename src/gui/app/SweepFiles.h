// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class Touchstone;
class Vantrel;

// The main window's Touchstone files: a sweep or a reference loaded (from the dialogs, the
// program's arguments or a drop), the sweep shown saved as S1P or S2P.
class SweepFiles : public QObject {
    Q_OBJECT
public:
    explicit SweepFiles(Vantrel &window);

    // Writes S1P/S2P files; the error text when writing failed, else empty. The dialogs of
    // exportFileS1P/exportFileS2P end here.
    QString exportS1PTo(const QString &path);
    QString exportS2PTo(const QString &path);
    // What "Load as sweep" and "Load reference" do once a file was chosen.
    void loadSweepFrom(const QString &path);
    // The first file among the program's arguments (the desktop's "Open with" or the shell),
    // loaded as "Load as sweep" would.
    void loadFileArguments(const QStringList &arguments);
    // The first file as the sweep, the second as the reference; more are named on the status
    // line and in the log.
    void loadFiles(const QStringList &paths);
    void loadReferenceFrom(const QString &path);
    void loadSweepFile();
    void loadReferenceFile();
    void exportFileS1P();
    void exportFileS2P();

private:
    // Reads the file; on failure shows the file name and the reader's message and says false.
    bool readTouchstone(Touchstone &file);
    void showOutOfMemory(const QString &path);

    Vantrel &window_;
};
