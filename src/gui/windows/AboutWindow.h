// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/app/About.h"
#include "core/update/UpdateChecker.h"

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;
class Workbench;

// "About Vantrel": version, project page, the analyser's firmware, and the update check. The
// check runs in the background; its answer fills the update label when it arrives.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    // `automaticChecks` false: no question at the first start, no check at start, no
    // "Check for updates on startup" box (a distribution build's default).
    AboutWindow(Workbench &bench, QWidget *parent,
                bool automaticChecks = about::automaticUpdateChecks);

    QLabel *versionLabel = nullptr;
    QLabel *firmwareLabel = nullptr;
    QLabel *updateLabel = nullptr;
    QCheckBox *updateCheckBox = nullptr;
    QPushButton *btnCheckForUpdates = nullptr;
    UpdateChecker checker;

public Q_SLOTS:
    void updateLabels();
    void updateSettings();
    void askAboutUpdates();
    // Starts a check unless one is running; the answer is handled in updateCheckDone.
    void findUpdates(bool automatic = false);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *buildIconLabel() const;
    void addInfoLabels(QVBoxLayout *column);
    QHBoxLayout *buildUpdateRow();
    void startAutomaticChecks(bool automaticChecks);
    void updateCheckDone(const UpdateChecker::Result &result);
    void answerAboutUpdates(int button);
    void storeCheckForUpdates(const QString &value);
    // An information box that does not hold up the event loop.
    QMessageBox *inform(QWidget *parent, const QString &title, const QString &text);

    Workbench &bench_;
    bool automatic_ = false;
};
