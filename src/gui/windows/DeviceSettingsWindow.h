// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/link/Connection.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QVariant;
class ScreenshotWindow;
class Workbench;
class VNA;

// "Device settings": what the connected analyser is (model, firmware, its own calibration
// state, the driver's features), the validation of received data, the wait for slow scans,
// and screen captures. The questions to the analyser run off the GUI thread (the main window's
// device query), with a busy row and "Cancel" while they wait.
class DeviceSettingsWindow : public QWidget {
    Q_OBJECT
public:
    DeviceSettingsWindow(Workbench &bench, QWidget *parent);

    QLabel *statusLabel = nullptr;
    QLabel *calibrationStatusLabel = nullptr;
    // What the board says it is, where its protocol tells (V2-class analysers).
    QLabel *boardLabel = nullptr;
    QLabel *firmwareLabel = nullptr;
    QLabel *serialNumberLabel = nullptr;
    QLabel *pointsLabel = nullptr;
    QLabel *screenLabel = nullptr;
    // IFBandwidth: the text shell's IF bandwidth, set at once and at each connection.
    QComboBox *bandwidthInput = nullptr;
    // The analyser's own averaging and output power (DeviceAveraging, OutputPower); their
    // lowest value keeps what the analyser has.
    QSpinBox *deviceAveragingInput = nullptr;
    QSpinBox *outputPowerInput = nullptr;
    QListWidget *featureList = nullptr;
    QCheckBox *validateInputCheckBox = nullptr;
    // SerialPromptWait: seconds an exchange waits for a slow scan to end.
    QSpinBox *promptWaitInput = nullptr;
    static constexpr int MinPromptWaitSeconds = kMinPromptWaitSeconds;
    static constexpr int MaxPromptWaitSeconds = kMaxPromptWaitSeconds;
    QWidget *remoteControlBox = nullptr;
    QPushButton *btnRefresh = nullptr;
    QPushButton *btnCaptureScreenshot = nullptr;
    // Shown while a question is under way.
    QWidget *busyRow = nullptr;
    QLabel *busyLabel = nullptr;
    QProgressBar *busyBar = nullptr;
    QPushButton *btnCancel = nullptr;
    ScreenshotWindow *screenshotWindow = nullptr;

    // The texts of a refused capture.
    static QString noScreenMessage() {
        return QStringLiteral("The analyser did not send its screen.");
    }
    static QString damagedScreenMessage() {
        return QStringLiteral("The analyser sent a damaged picture; it is not shown. Try again, "
                              "or disconnect and connect again if it keeps happening.");
    }

public Q_SLOTS:
    void updateFields();
    void updateValidation(bool validate);
    void updatePromptWait(int seconds);
    void updateDeviceAveraging(int count);
    void updateOutputPower(int level);
    void updateBandwidth(int index);
    void captureScreenshot();
    // Stops waiting for the question under way; its answer is dropped.
    void cancelQuery();

protected:
    // The status is read afresh each time the window opens.
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *buildStatusBox();
    QGroupBox *buildSettingsBox();
    QHBoxLayout *buildButtonRow();
    QWidget *buildBusyRow();
    void queryFinished(const QString &what, const QVariant &answer);
    void showBusy(bool busy);
    bool connected() const;
    void showBoard(const VNA *vna);
    // The text shell's bandwidth choices for the connected board.
    void showBandwidths(const VNA *vna);

    Workbench &bench_;
    QFormLayout *boardForm_ = nullptr;
    bool screenshotsOffered_ = false;
};
