// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/calibration/PortExtensionBox.h"

#include "core/app/AppState.h"
#include "core/log/Logging.h"
#include "core/rf/Decimal.h"
#include "core/rf/RFTools.h"
#include "core/sweep/SweepWorker.h"
#include "gui/widgets/Roomy.h"
#include "gui/workbench/SweepControls.h"
#include "gui/workbench/Workbench.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>


namespace {
// Turns the delay, loss, velocity and fixture controls into corrections stored in the sweep
// worker, which holds the settings in force. An accepted edit runs apply(), which gathers the
// fields, has them checked, stores them in the worker and then calls reapply and notifies the
// sweep controls. autoFit() fills the port 1 fields and ends in the same apply(), while loading or
// removing a fixture goes through the same steps itself. After a refusal the fields can differ
// from what is applied, so describe() reads the worker and not the fields.
const vlog::Logger logger("Vantrel.Calibration");
constexpr double kSpeedOfLight = 299792458.0;
} // namespace

// The workbench is kept by reference and must outlive this box, and its worker must already exist
// because describe() reads it at the end of construction. `reapplyToSweep` is called without a
// test, so it must not be empty.
PortExtensionBox::PortExtensionBox(Workbench &workbench, std::function<void()> reapplyToSweep)
    : QGroupBox(QStringLiteral("Port extension and fixture"))
    , bench(workbench)
    , reapply(std::move(reapplyToSweep)) {
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Port 1 (S11, S21)")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Port 2 (S21)")), 0, 2);
    grid->addWidget(new RoomyLabel(QStringLiteral("Delay")), 1, 0);
    grid->addWidget(new RoomyLabel(QStringLiteral("Loss (dB) at")), 2, 0);
    for (int port = 0; port < 2; ++port)
        addPortFields(grid, port);
    addVelocityRow(grid);
    addFixtureRow(grid);
    status = new QLabel;
    status->setWordWrap(true);
    grid->addWidget(status, 5, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    chooseFixture = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Fixture on port 1"), QString(),
                                            QStringLiteral("Touchstone Files (*.s2p);;All files "
                                                           "(*.*)"));
    };
    connect(velocity, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &PortExtensionBox::apply);
    connect(autoButton, &QPushButton::clicked, this, &PortExtensionBox::autoFit);
    connect(loadFixtureButton, &QPushButton::clicked, this, [this] {
        // The dialog is looked up through the member at each click, so a function assigned after
        // construction takes effect.
        const QString path = chooseFixture();
        if (!path.isEmpty())
            loadFixture(path);
    });
    connect(removeFixtureButton, &QPushButton::clicked, this, &PortExtensionBox::removeFixture);
    describe();
}

// Delay (ps or mm) and loss at a frequency, in the port's column.
void PortExtensionBox::addPortFields(QGridLayout *grid, int port) {
    delay[port] = new QDoubleSpinBox;
    delay[port]->setRange(-1e6, 1e6);
    delay[port]->setDecimals(2);
    delay[port]->setAlignment(Qt::AlignRight);
    delayUnit[port] = new QComboBox;
    delayUnit[port]->addItems({QStringLiteral("ps"), QStringLiteral("mm")});
    auto *delayCell = new QHBoxLayout;
    delayCell->addWidget(delay[port], 1);
    delayCell->addWidget(delayUnit[port]);
    grid->addLayout(delayCell, 1, port + 1);
    loss[port] = new QDoubleSpinBox;
    loss[port]->setRange(-100, 100);
    loss[port]->setDecimals(3);
    loss[port]->setSingleStep(0.01);
    loss[port]->setAlignment(Qt::AlignRight);
    lossFrequency[port] = new QLineEdit(QStringLiteral("1GHz"));
    lossFrequency[port]->setAlignment(Qt::AlignRight);
    auto *lossCell = new QHBoxLayout;
    lossCell->addWidget(loss[port], 1);
    lossCell->addWidget(lossFrequency[port], 1);
    grid->addLayout(lossCell, 2, port + 1);
    // The signals are connected only after ranges and values are set. apply() reads both ports,
    // the velocity and the status label, and during construction some of these are still null.
    connect(delay[port], qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &PortExtensionBox::apply);
    connect(loss[port], qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &PortExtensionBox::apply);
    // The frequency waits for the end of editing, so half-typed text is not applied.
    connect(lossFrequency[port], &QLineEdit::editingFinished, this, &PortExtensionBox::apply);
    connect(delayUnit[port], qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this, port] { unitChanged(port); });
}

void PortExtensionBox::addVelocityRow(QGridLayout *grid) {
    grid->addWidget(new RoomyLabel(QStringLiteral("Velocity factor")), 3, 0);
    velocity = new QDoubleSpinBox;
    velocity->setRange(0.01, 1.0);
    velocity->setDecimals(3);
    velocity->setSingleStep(0.01);
    velocity->setValue(0.66);
    velocity->setAlignment(Qt::AlignRight);
    grid->addWidget(velocity, 3, 1);
    autoButton = new RoomyButton(QStringLiteral("Auto (open or short on port 1)"));
    grid->addWidget(autoButton, 3, 2);
}

void PortExtensionBox::addFixtureRow(QGridLayout *grid) {
    grid->addWidget(new RoomyLabel(QStringLiteral("Fixture on port 1")), 4, 0);
    fixtureLabel = new QLabel(QStringLiteral("None"));
    grid->addWidget(fixtureLabel, 4, 1);
    loadFixtureButton = new RoomyButton(QStringLiteral("Load fixture ..."));
    removeFixtureButton = new RoomyButton(QStringLiteral("Remove"));
    removeFixtureButton->setEnabled(false);
    auto *fixtureButtons = new QHBoxLayout;
    fixtureButtons->addWidget(loadFixtureButton);
    fixtureButtons->addWidget(removeFixtureButton);
    grid->addLayout(fixtureButtons, 4, 2);
}

// The unit comes from millimetres_, not from the combo box. While unitChanged() runs, the combo
// box already shows the new unit but the number in the field is still in the old one.
double PortExtensionBox::delaySeconds(int port) const {
    const double v = delay[port]->value();
    return millimetres_[port] ? port_extension_delay_of_length(v * 1e-3, velocity->value())
                              : v * 1e-12;
}

PortExtensions PortExtensionBox::extensions() const {
    PortExtensions e;
    // Index 0 is port 1 and index 1 is port 2, as in the field arrays, so one loop can fill both
    // named members.
    PortExtension *ports[] = {&e.port1, &e.port2};
    for (int port = 0; port < 2; ++port) {
        ports[port]->delaySeconds = delaySeconds(port);
        ports[port]->lossDb = loss[port]->value();
        const int64_t f = parseFrequency(lossFrequency[port]->text());
        // A frequency that does not read is refused by the check below.
        ports[port]->lossFrequencyHz = f > 0 ? double(f) : 0.0;
    }
    return e;
}

void PortExtensionBox::unitChanged(int port) {
    // The same line in the other unit.
    const double seconds = delaySeconds(port);
    millimetres_[port] = delayUnit[port]->currentIndex() == 1;
    // A change of unit is a change of display only. With signals blocked, the figure rounded to
    // two decimals is not sent to the worker until another edit runs apply().
    const QSignalBlocker block(delay[port]);
    // With a velocity factor of 0.66, 1000 ps becomes 1e-9 * 0.66 * 299792458 * 1e3, shown as
    // 197.86 mm.
    delay[port]->setValue(millimetres_[port] ? seconds * velocity->value() * kSpeedOfLight * 1e3
                                             : seconds * 1e12);
}

void PortExtensionBox::apply() {
    const PortExtensions e = extensions();
    const QString why = port_extension_refusal(e);
    if (!why.isEmpty()) {
        status->setText(why + QStringLiteral(": not applied."));
        return;
    }
    SweepWorker &worker = *bench.state().worker;
    // The velocity also triggers apply() when both delays are in ps, where it alters nothing, and
    // this saves correcting the sweep again. describe() still runs, because going back to the
    // applied values must replace an earlier refusal text.
    if (worker.portExtensions() == e)
        return describe();
    // The worker gets the settings before reapply() runs, since that corrects the raw sweep with
    // what the worker holds.
    worker.setPortExtensions(e);
    describe();
    reapply();
    bench.sweepControls().correctionChanged();
}

void PortExtensionBox::describe() {
    const QString text =
        titleText(bench.state().worker->portExtensions(), bench.state().worker->fixtureRemoval());
    status->setText(text.isEmpty() ? QStringLiteral("Inactive: nothing is applied after the "
                                                    "calibration.")
                                   : QStringLiteral("Applied after the calibration: ") + text);
}

bool PortExtensionBox::autoFit() {
    // This is a copy of the shown list, so undoing the extension below leaves the shown sweep as
    // it is.
    DatapointList s11 = *bench.state().s11();
    // The fit wants the sweep as the calibration leaves it: undo an extension already applied.
    {
        // Without this step the fit would find only the remainder. With 500 ps applied to a line
        // of 520 ps it would give about 20 ps, and apply() would then replace the 500 with 20.
        const PortExtensions current = bench.state().worker->portExtensions();
        PortExtensions undo;
        undo.port1 = {-current.port1.delaySeconds, -current.port1.lossDb,
                      current.port1.lossFrequencyHz};
        DatapointList none;
        apply_port_extensions(undo, s11, none);
    }
    const int64_t f = parseFrequency(lossFrequency[0]->text());
    QString error;
    const auto fit = port_extension_fit(s11, f > 0 ? double(f) : 0.0, &error);
    if (!fit) {
        bench.showError(QStringLiteral("Cannot fit the port extension: %1.").arg(error));
        return false;
    }
    {
        // Unblocked, the delay would be applied with the old loss and the sweep corrected twice.
        // The single apply() below sends both values together.
        const QSignalBlocker b1(delay[0]), b2(loss[0]);
        // apply() reads the fields back, so the delay in force is the rounded one: a fit of
        // 512.346 ps is applied as 512.35 ps, while the log line is built from the unrounded
        // value.
        delay[0]->setValue(millimetres_[0]
                               ? fit->delaySeconds * velocity->value() * kSpeedOfLight * 1e3
                               : fit->delaySeconds * 1e12);
        loss[0]->setValue(fit->lossDb);
    }
    logger.info(
        QStringLiteral("Port extension fitted: %1 ps, %2 dB")
            .arg(plain_decimal_text(fit->delaySeconds * 1e12), plain_decimal_text(fit->lossDb)));
    apply();
    return true;
}

bool PortExtensionBox::loadFixture(const QString &path) {
    QString error;
    const auto fixture = Fixture::load(path, 50.0, &error);
    if (!fixture) {
        bench.showError(QStringLiteral("Cannot use the fixture: %1.").arg(error));
        return false;
    }
    FixtureRemoval removal{fixture, nullptr};
    // The fixture is checked against the raw sweep before the worker receives it, so a refusal
    // leaves any earlier fixture and its label in place.
    const auto [s11, s21] = bench.state().worker->rawLists();
    const QString outside = removal.refusal(s11, s21, false);
    if (!outside.isEmpty()) {
        bench.showError(QStringLiteral("Cannot use the fixture: %1.").arg(outside));
        return false;
    }
    bench.state().worker->setFixtureRemoval(removal);
    fixtureLabel->setText(fixture->name());
    fixtureLabel->setToolTip(path);
    removeFixtureButton->setEnabled(true);
    describe();
    reapply();
    bench.sweepControls().correctionChanged();
    return true;
}

void PortExtensionBox::removeFixture() {
    // A default FixtureRemoval carries no port 1 fixture, so titleText() drops that part. The port
    // extension stays as it was.
    bench.state().worker->setFixtureRemoval(FixtureRemoval{});
    fixtureLabel->setText(QStringLiteral("None"));
    fixtureLabel->setToolTip(QString());
    removeFixtureButton->setEnabled(false);
    describe();
    reapply();
    bench.sweepControls().correctionChanged();
}

QString PortExtensionBox::titleText(const PortExtensions &extensions,
                                    const FixtureRemoval &fixtures) {
    // The list stays empty when neither correction is active, and join() then gives the empty text
    // that describe() takes to mean inactive.
    QStringList parts;
    if (extensions.active())
        parts << QStringLiteral("port extension ") + port_extension_text(extensions);
    if (fixtures.port1)
        parts << QStringLiteral("fixture %1 removed").arg(fixtures.port1->name());
    return parts.join(QStringLiteral(", "));
}
