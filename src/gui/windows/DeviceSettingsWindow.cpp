#include "windows/DeviceSettingsWindow.h"

#include "app/Logging.h"
#include "app/Vantrel.h"
#include "hardware/VNA.h"
#include "sweep/SweepWorker.h"
#include "windows/ScreenshotWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
const vlog::Logger logger(QStringLiteral("Vantrel.Vantrel"));
const QString kSerialInputValidation = QStringLiteral("SerialInputValidation");
const QString kNotConnected = QStringLiteral("Not connected.");

// Texts that come from the analyser are shown as they are, never as markup.
QLabel *plainLabel(const QString &text) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The analyser answers "cal: off" or "cal: load open ... applied"; the row's own caption
// already says "Calibration:".
QString calibrationText(const QString &answer) {
    const QString prefix = QStringLiteral("cal:");
    return answer.startsWith(prefix) ? answer.mid(prefix.size()).trimmed() : answer;
}
} // namespace

DeviceSettingsWindow::DeviceSettingsWindow(Vantrel *app)
    : QWidget(app, Qt::Window)
    , app_(app) {
    setWindowTitle(QStringLiteral("Device settings"));
    setWindowIcon(app->icon);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);
    screenshotWindow = new ScreenshotWindow(this);
    screenshotWindow->setWindowIcon(app->icon);

    auto *layout = new QVBoxLayout(this);

    auto *statusBox = new QGroupBox(QStringLiteral("Status"));
    auto *statusForm = new QFormLayout(statusBox);
    statusLabel = plainLabel(kNotConnected);
    calibrationStatusLabel = plainLabel(kNotConnected);
    statusForm->addRow(QStringLiteral("Status:"), statusLabel);
    statusForm->addRow(QStringLiteral("Calibration:"), calibrationStatusLabel);
    statusForm->addRow(new QLabel(QStringLiteral("Features:")));
    featureList = new QListWidget;
    featureList->addItem(kNotConnected);
    statusForm->addRow(featureList);
    layout->addWidget(statusBox);

    auto *settingsBox = new QGroupBox(QStringLiteral("Settings"));
    auto *settingsForm = new QFormLayout(settingsBox);
    validateInputCheckBox = new QCheckBox(QStringLiteral("Validate received data"));
    validateInputCheckBox->setChecked(
        app->settings.value(kSerialInputValidation, true).toBool());
    connect(validateInputCheckBox, &QCheckBox::toggled, this,
            &DeviceSettingsWindow::updateValidation);
    settingsForm->addRow(QStringLiteral("Validation"), validateInputCheckBox);
    layout->addWidget(settingsBox);

    auto *buttons = new QHBoxLayout;
    btnRefresh = new QPushButton(QStringLiteral("Refresh"));
    connect(btnRefresh, &QPushButton::clicked, this, &DeviceSettingsWindow::updateFields);
    btnCaptureScreenshot = new QPushButton(QStringLiteral("Screenshot"));
    btnCaptureScreenshot->setEnabled(false);
    connect(btnCaptureScreenshot, &QPushButton::clicked, this,
            &DeviceSettingsWindow::captureScreenshot);
    buttons->addWidget(btnRefresh);
    buttons->addWidget(btnCaptureScreenshot);
    layout->addLayout(buttons);
}

void DeviceSettingsWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateFields();
}

void DeviceSettingsWindow::updateFields() {
    const std::shared_ptr<VNA> vna = app_->state.vna;
    featureList->clear();
    // The driver outlives a closed port: only an open port counts as connected.
    if (!vna || !vna->isValid() || !app_->state.serial.isOpen()) {
        statusLabel->setText(kNotConnected);
        calibrationStatusLabel->setText(kNotConnected);
        featureList->addItem(kNotConnected);
        btnCaptureScreenshot->setEnabled(false);
        return;
    }
    statusLabel->setText(QStringLiteral("Connected to %1.").arg(vna->name));
    // The device is busy with the sweep: its calibration is not asked for meanwhile.
    if (app_->state.worker->running)
        calibrationStatusLabel->setText(QStringLiteral("(Sweep running)"));
    else
        calibrationStatusLabel->setText(calibrationText(vna->getCalibration()));
    const QStringList features = vna->getFeatures();
    featureList->addItem(QStringLiteral("%1 v%2").arg(vna->name, vna->version.toString()));
    featureList->addItems(features);
    btnCaptureScreenshot->setEnabled(features.contains(QStringLiteral("Screenshots")));
}

void DeviceSettingsWindow::updateValidation(bool validate) {
    app_->state.vna->validateInput = validate;
    app_->settings.setValue(kSerialInputValidation, validate);
}

void DeviceSettingsWindow::captureScreenshot() {
    if (app_->state.worker->running)
        return;
    const QImage image = app_->state.vna->getScreenshot();
    if (image.isNull()) {
        // An empty picture would leave an empty (or zero-sized) window: say what happened.
        logger.warning(QStringLiteral("No screenshot received from the analyser"));
        app_->showError(QStringLiteral("The analyser did not send its screen."));
        return;
    }
    screenshotWindow->setScreenshot(image);
    screenshotWindow->show();
    screenshotWindow->activateWindow();
}
