#pragma once

#include "core/link/Connection.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QVariant;
class ScreenshotWindow;
class Vantrel;

// "Device settings": what the connected analyser is (model, firmware, its own calibration
// state, the driver's features), the validation of received data, the wait for slow scans,
// and screen captures. The questions to the analyser run off the GUI thread (the main window's
// device query), with a busy row and "Cancel" while they wait.
class DeviceSettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit DeviceSettingsWindow(Vantrel *app);

    QLabel *statusLabel = nullptr;
    QLabel *calibrationStatusLabel = nullptr;
    // What the board is, as found when it was identified.
    QLabel *boardLabel = nullptr;
    QLabel *firmwareLabel = nullptr;
    QLabel *pointsLabel = nullptr;
    QLabel *screenLabel = nullptr;
    QListWidget *featureList = nullptr;
    // IFBandwidth and OutputPower: applied at once and at each connection, where the board
    // has them.
    QComboBox *bandwidthInput = nullptr;
    QComboBox *powerInput = nullptr;
    QCheckBox *validateInputCheckBox = nullptr;
    // SerialPromptWait: seconds an exchange waits for a slow scan to end.
    QSpinBox *promptWaitInput = nullptr;
    static constexpr int MinPromptWaitSeconds = kMinPromptWaitSeconds;
    static constexpr int MaxPromptWaitSeconds = kMaxPromptWaitSeconds;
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
    void captureScreenshot();
    void updateBandwidth(int index);
    void updatePower(int index);
    // Stops waiting for the question under way; its answer is dropped.
    void cancelQuery();

protected:
    // The status is read afresh each time the window opens.
    void showEvent(QShowEvent *event) override;

private:
    void queryFinished(const QString &what, const QVariant &answer);
    void showBusy(bool busy);
    // The board rows and the bandwidth and power choices for the connected board.
    void showBoard();
    bool connected() const;

    Vantrel *app_;
    bool screenshotsOffered_ = false;
};
