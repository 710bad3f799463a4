// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class Calibration;
class CalibrationReversal;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class PortExtensionBox;
class Workbench;

// The tool window in which the user builds the application's own calibration: it captures the
// last sweep as a standard's data set, models the standards, computes ("Apply") and resets the
// calibration, sets the offset delay, saves and loads calibration files, keeps named sets of
// standard parameters in the settings store, and runs the calibration assistant. It works on
// the main window's state; everything runs on the GUI thread. Split by concern:
// CalibrationWindow.cpp (layout, captures, apply, reset, offset delay),
// CalibrationWindowFiles.cpp (calibration files, saved standard sets) and
// CalibrationAssistant.cpp (the assistant); CalibrationReversal measures both directions.
class CalibrationWindow : public QWidget {
    Q_OBJECT
public:
    CalibrationWindow(Workbench &bench, QWidget *parent);

    // Shows a box modally and returns the button pressed (a QMessageBox::StandardButton).
    // Every question, warning and prompt of the window goes through it; tests replace it.
    std::function<int(QMessageBox &box)> runBox;
    // The file dialogs and the name question; an empty text means cancelled. Tests replace them.
    std::function<QString()> chooseFileToLoad;
    std::function<QString()> chooseFileToSave;
    std::function<QString()> askStandardName;
    // "Measure reversed": starts a sweep (false when none started) and asks where to save the
    // four parameters (empty: not saved). Tests replace them.
    std::function<bool()> startReversalSweep;
    std::function<QString()> chooseS2PToSave;
    // The offer to sweep a loaded calibration's range (its text given); true for yes. A box
    // through runBox unless a test replaces it.
    std::function<bool(const QString &text)> askSweepToRange;

    // What "Load calibration" and "Save calibration" do once a file name is chosen.
    // A calibration loaded over a range other than the sweep's offers to sweep its range
    // (unless `offerSweepRange` is false: a set-up brings its own range).
    void loadCalibrationFrom(const QString &path, bool offerSweepRange = true);
    void saveCalibrationTo(const QString &path);
    // Offers to set the main window's sweep to the calibration's range; true when it did.
    bool offerCalibrationRange();

    // A parameter field's number: 0 for empty text; nothing when the text is not a number.
    static std::optional<double> getFloatValue(const QString &text);
    // The text field of a standard parameter by its settings key ("ShortL0"), or nullptr.
    QLineEdit *standardField(const QString &key) const;

    // The assistant's standard under way: -1 idle, 0 short, 1 open, 2 load, 3 isolation,
    // 4 through.
    int nextStep = -1;

    QLabel *calibration_status_label = nullptr;
    QLabel *calibration_source_label = nullptr;
    QPushButton *btn_cal_short = nullptr;
    QPushButton *btn_cal_open = nullptr;
    QPushButton *btn_cal_load = nullptr;
    QPushButton *btn_cal_isolation = nullptr;
    QPushButton *btn_cal_through = nullptr;
    QLabel *cal_short_label = nullptr;
    QLabel *cal_open_label = nullptr;
    QLabel *cal_load_label = nullptr;
    QLabel *cal_isolation_label = nullptr;
    QLabel *cal_through_label = nullptr;
    QDoubleSpinBox *input_offset_delay = nullptr;
    QPushButton *btn_automatic = nullptr;
    QPushButton *btn_reversed = nullptr; // "Measure reversed"
    QPushButton *btn_apply = nullptr;
    QPushButton *btn_reset = nullptr;
    QPlainTextEdit *notes_textedit = nullptr;
    QPushButton *btn_save_file = nullptr;
    QPushButton *btn_load_file = nullptr;

    QCheckBox *use_ideal_values = nullptr;
    // "Interpolate between calibration points" (setting CalibrationInterpolation).
    QCheckBox *interpolate_check = nullptr;
    // "S21 correction: response and isolation"; unchecked gives the enhanced response.
    QCheckBox *s21_response_check = nullptr;
    QGroupBox *cal_short_box = nullptr;
    QGroupBox *cal_open_box = nullptr;
    QGroupBox *cal_load_box = nullptr;
    QGroupBox *cal_through_box = nullptr;
    QGroupBox *cal_standard_save_box = nullptr;
    QComboBox *cal_standard_save_selector = nullptr;
    QPushButton *btn_load_standard = nullptr;
    QPushButton *btn_save_standard = nullptr;
    QPushButton *btn_delete_standard = nullptr;
    // Port extension and fixture removal, applied after the calibration.
    PortExtensionBox *portExtensionBox = nullptr;

public Q_SLOTS:
    void saveShort();
    void saveOpen();
    void saveLoad();
    void saveIsolation();
    void saveThrough();
    void manualSaveShort();
    void manualSaveOpen();
    void manualSaveLoad();
    void manualSaveIsolation();
    void manualSaveThrough();
    bool checkExpertUser();
    // Computes the calibration with the standards shown; true on success.
    bool calculate();
    void reset();
    void setOffsetDelay(double picoseconds);
    void loadCalibration();
    void saveCalibration();
    void listCalibrationStandards();
    void saveCalibrationStandard();
    void loadCalibrationStandard();
    void deleteCalibrationStandard();
    void idealCheckboxChanged();
    void automaticCalibration();
    void automaticCalibrationStep();
    // Forward sweep, the device turned round, a second sweep, the four parameters saved.
    void measureReversed();

private:
    void buildActiveBox(QVBoxLayout *column);
    void buildCalibrateBox(QVBoxLayout *column);
    void buildNotesAndFiles(QVBoxLayout *column);
    void buildStandardsBox(QVBoxLayout *column);
    // The real file dialogs and name question behind chooseFileToLoad and its siblings.
    void installFileDialogs();

    // Copies the main window's S11 (or S21) list into one data set and labels it.
    void capture(DatapointList Calibration::*set, bool s21, QLabel *label);
    // Sets the standards' models and the S21 correction from the fields (or all ideal).
    void configureStandards(Calibration &calibration) const;
    // Shows the models and S21 correction a calibration file was made with, so that Apply
    // uses them.
    void showFileModels(const Calibration &calibration);
    // Warns when the calibration would be silently wrong; false when the user declines.
    bool confirmFit();
    // Corrects the worker's raw lists again and delivers them as a sweep would.
    void reapplyToSweep();
    void showStatus(bool calculated, const QString &status);

    // `buttonTexts` renames standard buttons (the answer is still the standard one).
    int askAssistant(const QString &title, const QString &text, int buttons,
                     const std::map<int, QString> &buttonTexts = {});
    // Shows a step's prompt; on Ok starts its sweep, else ends the assistant.
    void promptAndSweep(const QString &title, const QString &text);
    void startStepSweep();
    void finishAssistant();

    Workbench &bench_;
    CalibrationReversal *reversal_ = nullptr;
    // Fields of each standard, in the order of standard_models() and their parameters.
    std::vector<std::vector<QLineEdit *>> standardFields_;
};
