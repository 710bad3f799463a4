// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration/FixtureRemoval.h"
#include "core/calibration/PortExtension.h"

#include <QGroupBox>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class Workbench;

// The corrections applied after the calibration, in the calibration window: the port
// extension of each port (delay in ps or as a length of line, loss in dB at a frequency) with
// "Auto" from an open or short on port 1, and the fixture on port 1 removed from every sweep.
// Every change goes to the sweep worker at once and is re-applied to the shown sweep.
class PortExtensionBox : public QGroupBox {
    Q_OBJECT
public:
    // `reapply` corrects the worker's raw sweep again and delivers it.
    PortExtensionBox(Workbench &workbench, std::function<void()> reapply);

    // The extensions the fields give (nothing that does not read as a number is taken).
    PortExtensions extensions() const;
    // Fits port 1's delay and loss to the shown S11 of an open or short; an error box names
    // the cause when it cannot, and nothing changes.
    bool autoFit();
    // Reads a fixture for port 1; an error box names the cause when it is refused (the file,
    // or the shown sweep outside its frequencies), and nothing changes.
    bool loadFixture(const QString &path);
    void removeFixture();

    // What the window title says about the corrections ("" when none is active).
    static QString titleText(const PortExtensions &extensions, const FixtureRemoval &fixtures);

    // The fixture file dialog; tests replace it (an empty text cancels).
    std::function<QString()> chooseFixture;

    QDoubleSpinBox *delay[2] = {nullptr, nullptr};
    QComboBox *delayUnit[2] = {nullptr, nullptr}; // "ps", "mm"
    QDoubleSpinBox *loss[2] = {nullptr, nullptr};
    QLineEdit *lossFrequency[2] = {nullptr, nullptr};
    QDoubleSpinBox *velocity = nullptr;
    QPushButton *autoButton = nullptr;
    QLabel *fixtureLabel = nullptr;
    QPushButton *loadFixtureButton = nullptr, *removeFixtureButton = nullptr;
    QLabel *status = nullptr;

private:
    void addPortFields(QGridLayout *grid, int port);
    void addVelocityRow(QGridLayout *grid);
    void addFixtureRow(QGridLayout *grid);
    // Pushes the fields to the worker and re-applies; refused settings change nothing.
    void apply();
    void unitChanged(int port);
    void describe();
    double delaySeconds(int port) const;

    Workbench &bench;
    std::function<void()> reapply;
    bool millimetres_[2] = {false, false};
};
