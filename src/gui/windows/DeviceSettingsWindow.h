#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class ScreenshotWindow;
class Vantrel;

// "Device settings": what the connected analyser is (model, firmware, its own calibration
// state, the driver's features), the validation of received data, the wait for slow scans,
// and screen captures.
class DeviceSettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit DeviceSettingsWindow(Vantrel *app);

    QLabel *statusLabel = nullptr;
    QLabel *calibrationStatusLabel = nullptr;
    QListWidget *featureList = nullptr;
    QCheckBox *validateInputCheckBox = nullptr;
    // SerialPromptWait: seconds an exchange waits for a slow scan to end.
    QSpinBox *promptWaitInput = nullptr;
    static constexpr int MinPromptWaitSeconds = 1;
    static constexpr int MaxPromptWaitSeconds = 120;
    QPushButton *btnRefresh = nullptr;
    QPushButton *btnCaptureScreenshot = nullptr;
    ScreenshotWindow *screenshotWindow = nullptr;

public Q_SLOTS:
    void updateFields();
    void updateValidation(bool validate);
    void updatePromptWait(int seconds);
    void captureScreenshot();

protected:
    // The status is read afresh each time the window opens.
    void showEvent(QShowEvent *event) override;

private:
    Vantrel *app_;
};
