// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/DeviceSettingsWindow.h"

#include "core/app/AppState.h"
#include "core/hardware/NanoVNA.h"
#include "core/hardware/NanoVNA_V2.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/link/DeviceQuery.h"
#include "core/log/Logging.h"
#include "core/sweep/SweepWorker.h"
#include "gui/widgets/Roomy.h"
#include "gui/windows/ScreenImage.h"
#include "gui/windows/ScreenshotWindow.h"
#include "gui/workbench/Workbench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
const vlog::Logger logger(QStringLiteral("Vantrel.Vantrel"));
const QString kSerialInputValidation = QStringLiteral("SerialInputValidation");
const QString kSerialPromptWait = QStringLiteral("SerialPromptWait");
const QString kNotConnected = QStringLiteral("Not connected.");
// These names identify a question: they are passed to DeviceQuery::start and come back in
// queryFinished, which picks the handling by them. A new question needs its own name and a branch
// there.
const QString kCalibrationQuery = QStringLiteral("calibration");
const QString kScreenQuery = QStringLiteral("screen");
const QString kBandwidthQuery = QStringLiteral("bandwidth");
const QString kPowerQuery = QStringLiteral("power");

// "community 1.x, version 1.2.52"; the version alone where the line is not known.
QString firmwareText(const Capabilities &board, const QString &version) {
    // The version the board reported wins over the one passed in, which is only a fallback.
    const QString release = board.firmwareVersion.isEmpty() ? version : board.firmwareVersion;
    if (board.firmwareLine.isEmpty())
        return release;
    // A known line without any version is shown alone; with neither, the result is an empty text.
    return release.isEmpty() ? board.firmwareLine
                             : QStringLiteral("%1, version %2").arg(board.firmwareLine, release);
}

// What a capture brought back across the thread.
struct Capture {
    // A QImage, unlike a QPixmap, can be made outside the GUI thread, which the capture needs. A
    // null image means no usable picture, and `damaged` then selects the message shown.
    QImage image;
    bool damaged = false;
};

// Texts that come from the analyser are shown as they are, never as markup.
// They keep a margin to the frame: "load open short thru isoln applied" is long.
QLabel *plainLabel(const QString &text) {
    auto *label = new RoomyLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The analyser answers "cal: off" or "cal: load open ... applied"; the row's own caption
// already says "Calibration:".
QString calibrationText(const QString &answer) {
    // "cal: off" becomes "off"; an answer without the prefix is returned unchanged.
    const QString prefix = QStringLiteral("cal:");
    return answer.startsWith(prefix) ? answer.mid(prefix.size()).trimmed() : answer;
}
} // namespace

// Lets a Capture travel inside a QVariant from the question to queryFinished. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Capture)

DeviceSettingsWindow::DeviceSettingsWindow(Workbench &bench, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , bench_(bench) {
    setWindowTitle(QStringLiteral("Device settings"));
    setWindowIcon(bench.icon());
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);
    // One child window is kept and reused, so a new capture replaces the picture of the previous
    // one.
    screenshotWindow = new ScreenshotWindow(this);
    screenshotWindow->setWindowIcon(bench.icon());

    auto *layout = new QVBoxLayout(this);

    layout->addWidget(buildStatusBox());
    layout->addWidget(buildSettingsBox());
    layout->addLayout(buildButtonRow());
    layout->addWidget(buildBusyRow());
    // Below the analyser's own rows and their buttons: it is about the program.
    remoteControlBox = bench.makeRemoteControlBox();
    layout->addWidget(remoteControlBox);

    // Connected after all rows are built, because both handlers change buttons and labels created
    // above.
    connect(&bench.deviceQuery(), &DeviceQuery::finished, this,
            &DeviceSettingsWindow::queryFinished);
    // The signal's own flag is ignored: a question can still be busy after it was cancelled, while
    // the busy row follows isWaiting.
    connect(&bench.deviceQuery(), &DeviceQuery::busyChanged, this,
            [this](bool) { showBusy(bench_.deviceQuery().isWaiting()); });
}

// What the analyser said about itself.
QGroupBox *DeviceSettingsWindow::buildStatusBox() {
    auto *statusBox = new QGroupBox(QStringLiteral("Status"));
    auto *statusForm = new QFormLayout(statusBox);
    statusLabel = plainLabel(kNotConnected);
    calibrationStatusLabel = plainLabel(kNotConnected);
    statusForm->addRow(QStringLiteral("Status:"), statusLabel);
    statusForm->addRow(QStringLiteral("Calibration:"), calibrationStatusLabel);
    boardLabel = plainLabel(QString());
    firmwareLabel = plainLabel(QString());
    serialNumberLabel = plainLabel(QString());
    pointsLabel = plainLabel(QString());
    screenLabel = plainLabel(QString());
    statusForm->addRow(QStringLiteral("Board:"), boardLabel);
    statusForm->addRow(QStringLiteral("Firmware:"), firmwareLabel);
    statusForm->addRow(QStringLiteral("Serial number:"), serialNumberLabel);
    statusForm->addRow(QStringLiteral("Points per scan:"), pointsLabel);
    statusForm->addRow(QStringLiteral("Screen:"), screenLabel);
    // Kept so that showBoard can look up each row's caption and hide it with its value.
    boardForm_ = statusForm;
    statusForm->addRow(new QLabel(QStringLiteral("Features:")));
    featureList = new QListWidget;
    featureList->addItem(kNotConnected);
    statusForm->addRow(featureList);
    return statusBox;
}

QGroupBox *DeviceSettingsWindow::buildSettingsBox() {
    auto *settingsBox = new QGroupBox(QStringLiteral("Settings"));
    auto *settingsForm = new QFormLayout(settingsBox);
    validateInputCheckBox = new QCheckBox(QStringLiteral("Validate received data"));
    // Set before the signal is connected, so loading the stored value does not run
    // updateValidation. The inputs below follow the same order.
    validateInputCheckBox->setChecked(
        bench_.settings().value(kSerialInputValidation, true).toBool());
    connect(validateInputCheckBox, &QCheckBox::toggled, this,
            &DeviceSettingsWindow::updateValidation);
    settingsForm->addRow(QStringLiteral("Validation"), validateInputCheckBox);
    promptWaitInput = new QSpinBox;
    // The range comes before the value, because a spin box forces a value into the range it has at
    // that moment.
    promptWaitInput->setRange(MinPromptWaitSeconds, MaxPromptWaitSeconds);
    promptWaitInput->setSuffix(QStringLiteral(" s"));
    // The setting as connections use it (already whole and within the range).
    promptWaitInput->setValue(int(prompt_wait_setting()));
    promptWaitInput->setToolTip(QStringLiteral(
        "How long the program waits for the analyser to finish measuring a segment.\n"
        "Narrow IF bandwidths and many points make a scan take longer."));
    connect(promptWaitInput, qOverload<int>(&QSpinBox::valueChanged), this,
            &DeviceSettingsWindow::updatePromptWait);
    settingsForm->addRow(QStringLiteral("Wait for a scan"), promptWaitInput);
    const QString own = QStringLiteral("As the analyser has it");
    deviceAveragingInput = new QSpinBox;
    // A spin box shows its special text at its minimum, so 0 here appears as "As the analyser has
    // it" and real counts start at 1.
    deviceAveragingInput->setRange(0, NanoVNA_V2::MaxDeviceAveraging);
    deviceAveragingInput->setSpecialValueText(own);
    deviceAveragingInput->setValue(device_averaging_setting());
    deviceAveragingInput->setToolTip(
        QStringLiteral("The analyser averages each point this many times itself (V2-class "
                       "analysers).\nIt multiplies the measuring time, also with the program's "
                       "own averaging."));
    connect(deviceAveragingInput, qOverload<int>(&QSpinBox::valueChanged), this,
            &DeviceSettingsWindow::updateDeviceAveraging);
    settingsForm->addRow(QStringLiteral("Device averaging"), deviceAveragingInput);
    outputPowerInput = new QSpinBox;
    // The minimum is -1 because 0 is a real power level; -1 stands for leaving the analyser's own
    // setting, or for the automatic drive of a text shell.
    outputPowerInput->setRange(-1, NanoVNA_V2::MaxOutputPower);
    outputPowerInput->setSpecialValueText(own);
    outputPowerInput->setValue(output_power_setting());
    outputPowerInput->setToolTip(QStringLiteral(
        "The synthesiser's output power setting, 0 (lowest) to 3 (V2-class analysers)."));
    connect(outputPowerInput, qOverload<int>(&QSpinBox::valueChanged), this,
            &DeviceSettingsWindow::updateOutputPower);
    settingsForm->addRow(QStringLiteral("Output power"), outputPowerInput);
    bandwidthInput = new QComboBox;
    bandwidthInput->setToolTip(
        QStringLiteral("The analyser's IF bandwidth: narrower is quieter and measures slower."));
    // Stays disabled until showBandwidths has filled it for an analyser that offers the choice.
    bandwidthInput->setEnabled(false);
    // The activated signal comes only from the user's choice, so filling the list or setting its
    // index in code sends nothing to the analyser.
    connect(bandwidthInput, qOverload<int>(&QComboBox::activated), this,
            &DeviceSettingsWindow::updateBandwidth);
    settingsForm->addRow(QStringLiteral("IF bandwidth"), bandwidthInput);
    return settingsBox;
}

QHBoxLayout *DeviceSettingsWindow::buildButtonRow() {
    auto *buttons = new QHBoxLayout;
    btnRefresh = new QPushButton(QStringLiteral("Refresh"));
    connect(btnRefresh, &QPushButton::clicked, this, &DeviceSettingsWindow::updateFields);
    btnCaptureScreenshot = new QPushButton(QStringLiteral("Screenshot"));
    // Enabled by showBusy once a connected analyser offers screenshots.
    btnCaptureScreenshot->setEnabled(false);
    connect(btnCaptureScreenshot, &QPushButton::clicked, this,
            &DeviceSettingsWindow::captureScreenshot);
    buttons->addWidget(btnRefresh);
    buttons->addWidget(btnCaptureScreenshot);
    return buttons;
}

// Shown while a question to the analyser is under way.
QWidget *DeviceSettingsWindow::buildBusyRow() {
    busyRow = new QWidget;
    auto *busy = new QHBoxLayout(busyRow);
    busy->setContentsMargins(0, 0, 0, 0);
    busyLabel = new QLabel;
    busyBar = new QProgressBar;
    busyBar->setRange(0, 0); // no end known: the bar moves to and fro
    busyBar->setTextVisible(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    connect(btnCancel, &QPushButton::clicked, this, &DeviceSettingsWindow::cancelQuery);
    busy->addWidget(busyLabel);
    busy->addWidget(busyBar, 1);
    busy->addWidget(btnCancel);
    busyRow->hide();
    return busyRow;
}

// Reads everything afresh on each showing, which also asks for the calibration again if the
// analyser is free.
void DeviceSettingsWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateFields();
}

bool DeviceSettingsWindow::connected() const {
    const std::shared_ptr<VNA> vna = bench_.state().vna;
    // The driver outlives a closed port: only an open port counts as connected.
    return vna && vna->isValid() && bench_.state().serial.isOpen();
}

// Fills the window from the driver's known data and then asks for the calibration, the one value
// here that needs an exchange with the analyser. That answer arrives later in queryFinished, so
// the label shows a waiting text until then.
void DeviceSettingsWindow::updateFields() {
    const std::shared_ptr<VNA> vna = bench_.state().vna;
    featureList->clear();
    // A null pointer hides the board rows, so a driver whose port is closed shows no old values.
    showBoard(connected() ? vna.get() : nullptr);
    if (!connected()) {
        statusLabel->setText(kNotConnected);
        calibrationStatusLabel->setText(kNotConnected);
        featureList->addItem(kNotConnected);
        // Must be set before showBusy, which reads it to decide whether the screenshot button is
        // enabled.
        screenshotsOffered_ = false;
        showBusy(bench_.deviceQuery().isWaiting());
        return;
    }
    statusLabel->setText(QStringLiteral("Connected to %1.").arg(vna->name));
    const QStringList features = vna->getFeatures();
    featureList->addItem(QStringLiteral("%1 v%2").arg(vna->name, vna->version.toString()));
    featureList->addItems(features);
    // Remembered so that showBusy can restore the button after each question without asking for
    // the features again.
    screenshotsOffered_ = features.contains(QStringLiteral("Screenshots"));
    // The device is busy with the sweep: its calibration is not asked for meanwhile.
    if (bench_.state().worker->running) {
        calibrationStatusLabel->setText(QStringLiteral("(Sweep running)"));
    } else if (!bench_.deviceQuery().isBusy()) {
        calibrationStatusLabel->setText(QStringLiteral("(Asking the analyser ...)"));
        // The lambda holds its own shared pointer, so the driver outlives the question even if the
        // application state drops it meanwhile.
        bench_.deviceQuery().start(kCalibrationQuery,
                                   [vna] { return QVariant(vna->getCalibration()); });
    }
    showBusy(bench_.deviceQuery().isWaiting());
}

// Shows the board's data, or hides the rows for null, and then sets which inputs this analyser can
// use. The null case must go through the whole method too, as it is what disables those inputs.
void DeviceSettingsWindow::showBoard(const VNA *vna) {
    const bool shown = vna != nullptr;
    if (vna) {
        const Capabilities &found = vna->capabilities();
        boardLabel->setText(found.board.isEmpty() ? vna->name : found.board);
        firmwareLabel->setText(firmwareText(
            found, found.firmwareVersion.isEmpty() ? vna->version.toString() : QString()));
        // Takes the larger of the reported size and the driver's own limit: 0 reported and a limit
        // of 101 gives 101.
        pointsLabel->setText(
            QString::number(std::max(found.pointsPerScan, vna->maxSegmentPoints())));
        screenLabel->setText(
            found.screen.isEmpty()
                ? QStringLiteral("none")
                : QStringLiteral("%1 x %2").arg(found.screen.width()).arg(found.screen.height()));
        serialNumberLabel->setText(found.serialNumber.isEmpty() ? QStringLiteral("(not reported)")
                                                                : found.serialNumber);
    }
    for (QLabel *label : {boardLabel, firmwareLabel, serialNumberLabel, pointsLabel, screenLabel}) {
        label->setVisible(shown);
        // The caption is a widget of its own in the form, so hiding only the value would leave it
        // standing.
        if (QWidget *caption = boardForm_->labelForField(label))
            caption->setVisible(shown);
    }
    // Two ways to set the power exist: the device settings that `offered` stands for, and the text
    // shell's command. The shell counts only when the first is absent, and averaging is available
    // only with the first.
    const bool offered = vna && offers_device_settings(*vna);
    const bool shellPower = vna && !offered && vna->capabilities().power;
    deviceAveragingInput->setEnabled(offered);
    outputPowerInput->setEnabled(offered || shellPower);
    // The text shell's lowest choice is its automatic drive.
    outputPowerInput->setSpecialValueText(shellPower ? QStringLiteral("Automatic")
                                                     : QStringLiteral("As the analyser has it"));
    showBandwidths(vna);
}

void DeviceSettingsWindow::showBandwidths(const VNA *vna) {
    // Clearing and refilling would otherwise announce a changed index at each step.
    const QSignalBlocker blocker(bandwidthInput);
    bandwidthInput->clear();
    // The cast gives null both for no analyser and for a driver of another class, so one test
    // covers both.
    const auto *shell = dynamic_cast<const NanoVNA *>(vna);
    if (!shell || !vna->capabilities().bandwidth) {
        bandwidthInput->setEnabled(false);
        return;
    }
    // The bandwidth in use must be selectable even if it is not listed: with 1000 and 4000 listed
    // and 2000 in use, "2000 Hz" is added at the end. A value of 0 is not added.
    const int current = shell->bandwidthHz();
    for (int hz : vna->capabilities().bandwidthsHz)
        bandwidthInput->addItem(QStringLiteral("%1 Hz").arg(hz), hz);
    // The device may measure at a bandwidth between the listed ones.
    if (current > 0 && bandwidthInput->findData(current) < 0)
        bandwidthInput->addItem(QStringLiteral("%1 Hz").arg(current), current);
    // If the value is not found, the index is -1 and the box shows no selection.
    bandwidthInput->setCurrentIndex(bandwidthInput->findData(current));
    bandwidthInput->setEnabled(!bench_.deviceQuery().isBusy());
}

void DeviceSettingsWindow::updateBandwidth(int index) {
    // Each entry carries its value in Hz as data; an entry without it gives 0 and is ignored
    // below.
    const int hz = bandwidthInput->itemData(index).toInt();
    if (hz <= 0 || !connected())
        return;
    // Stored before the exchange, so the choice is kept whatever the analyser answers.
    bench_.settings().setValue(QLatin1String(kIfBandwidthKey), hz);
    const std::shared_ptr<VNA> vna = bench_.state().vna;
    // Off the GUI thread: during a sweep the exchange waits for the segment being measured.
    if (bench_.deviceQuery().start(kBandwidthQuery, [vna, hz] {
            // The answer is an error text, and an empty one means success; queryFinished relies on
            // this for bandwidth and power.
            QString error;
            auto *shell = dynamic_cast<NanoVNA *>(vna.get());
            // A failure without a reason gets a text of its own, because an empty one would be
            // taken for success.
            if (!shell || !shell->setBandwidth(hz, &error))
                return QVariant(error.isEmpty() ? QStringLiteral("not offered") : error);
            return QVariant(QString());
        }))
        showBusy(true);
}

void DeviceSettingsWindow::updateDeviceAveraging(int count) {
    bench_.settings().setValue(QStringLiteral("DeviceAveraging"), count);
    // Both values are applied together, so the current power is read from its input;
    // updateOutputPower does the same with the averaging.
    if (bench_.state().vna)
        apply_device_settings(*bench_.state().vna, count, outputPowerInput->value());
}

// The level is stored first and then sent in one of two ways: a text-shell driver gets it as a
// background question, any other driver directly through apply_device_settings.
void DeviceSettingsWindow::updateOutputPower(int level) {
    bench_.settings().setValue(QStringLiteral("OutputPower"), level);
    const std::shared_ptr<VNA> vna = bench_.state().vna;
    if (dynamic_cast<NanoVNA *>(vna.get())) {
        // The stored level stays even when nothing can be sent now.
        if (!connected() || !vna->capabilities().power)
            return;
        // The lowest choice is the text shell's automatic drive.
        const int drive = level < 0 ? NanoVNA::AutomaticPower : level;
        if (bench_.deviceQuery().start(kPowerQuery, [vna, drive] {
                QString error;
                // The static cast is valid because the dynamic cast above succeeded on this same
                // object, which the lambda keeps alive.
                if (!static_cast<NanoVNA *>(vna.get())->setPower(drive, &error))
                    return QVariant(error);
                return QVariant(QString());
            }))
            showBusy(true);
        return;
    }
    if (vna)
        apply_device_settings(*vna, deviceAveragingInput->value(), level);
}

void DeviceSettingsWindow::updateValidation(bool validate) {
    bench_.state().vna->validateInput = validate;
    bench_.settings().setValue(kSerialInputValidation, validate);
}

void DeviceSettingsWindow::updatePromptWait(int seconds) {
    bench_.settings().setValue(kSerialPromptWait, seconds);
    // From the next exchange on, also for the connection already open.
    if (bench_.state().vna)
        bench_.state().vna->setPromptWaitTimeout(seconds);
}

void DeviceSettingsWindow::captureScreenshot() {
    // Tested again here because showBusy does not look at the sweep when it enables the button; a
    // click during a sweep does nothing.
    if (bench_.state().worker->running || bench_.deviceQuery().isBusy() || !connected())
        return;
    const std::shared_ptr<VNA> vna = bench_.state().vna;
    bench_.deviceQuery().start(kScreenQuery, [vna] {
        // Filled away from the GUI thread and returned by value, so no window or widget is touched
        // here.
        Capture capture;
        capture.image = screenImage(vna->captureScreen(&capture.damaged));
        return QVariant::fromValue(capture);
    });
    showBusy(true);
}

void DeviceSettingsWindow::cancelQuery() {
    // Read before cancelling, so the lines below do not depend on what cancel leaves behind.
    const QString what = bench_.deviceQuery().what();
    bench_.deviceQuery().cancel();
    // Only the calibration has a waiting text in its label that would otherwise stay there.
    if (what == kCalibrationQuery)
        calibrationStatusLabel->setText(QStringLiteral("(Not read: cancelled)"));
    logger.info(QStringLiteral("Question to the analyser (%1) cancelled").arg(what));
    // Hides the row at once, but the buttons stay disabled while the cancelled question is still
    // ending. The busyChanged connection runs showBusy again later.
    showBusy(false);
}

// The argument decides only whether the row is visible. The buttons follow isBusy instead, so they
// can be disabled while the row is hidden.
void DeviceSettingsWindow::showBusy(bool busy) {
    const QString what = bench_.deviceQuery().what();
    busyLabel->setText(what == kScreenQuery ? QStringLiteral("Capturing the screen ...")
                                            : QStringLiteral("Asking the analyser ..."));
    busyRow->setVisible(busy);
    // One question at a time: a cancelled one may still be ending.
    const bool free = !bench_.deviceQuery().isBusy();
    btnRefresh->setEnabled(free);
    btnCaptureScreenshot->setEnabled(free && screenshotsOffered_ && connected());
    // A filled list means showBandwidths found an analyser that offers the choice.
    bandwidthInput->setEnabled(free && connected() && bandwidthInput->count() > 0);
}

// Takes the answers to all questions and sorts them by name.
void DeviceSettingsWindow::queryFinished(const QString &what, const QVariant &answer) {
    // Comes first because each branch below can return early, and the row must be hidden in all
    // cases.
    showBusy(false);
    if (what == kCalibrationQuery) {
        // The port may have closed while the question was under way; the answer is then not shown
        // as current.
        calibrationStatusLabel->setText(connected() ? calibrationText(answer.toString())
                                                    : kNotConnected);
        return;
    }
    if (what == kBandwidthQuery || what == kPowerQuery) {
        const QString error = answer.toString();
        if (!error.isEmpty())
            bench_.showStatus(QStringLiteral("The %1 was not set: %2")
                                  .arg(what == kBandwidthQuery ? QStringLiteral("IF bandwidth")
                                                               : QStringLiteral("output power"),
                                       error),
                              8000);
        // Refills the list from the driver, so after a refused change the box shows the bandwidth
        // the driver holds and not the one the user picked.
        showBandwidths(connected() ? bench_.state().vna.get() : nullptr);
        return;
    }
    // Other names belong to no row of this window and are ignored.
    if (what != kScreenQuery)
        return;
    // An answer that holds no Capture yields an empty one, whose null image is handled as a
    // missing screenshot.
    const Capture capture = answer.value<Capture>();
    if (capture.image.isNull()) {
        // An empty picture would leave an empty (or zero-sized) window: say what happened.
        logger.warning(capture.damaged
                           ? QStringLiteral("Refused a damaged screenshot from the analyser")
                           : QStringLiteral("No screenshot received from the analyser"));
        bench_.showError(capture.damaged ? damagedScreenMessage() : noScreenMessage());
        return;
    }
    // The picture is set before the window is shown, so it never appears with the previous one.
    screenshotWindow->setScreenshot(capture.image);
    screenshotWindow->show();
    // Brings the window forward when it was already open behind others.
    screenshotWindow->activateWindow();
}
