#pragma once

#include "app/AppState.h"
#include "rf/Datapoint.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QSettings>
#include <QWidget>

#include <functional>

class AutoReconnect;
class FrequencyInputWidget;
class Marker;
class QCloseEvent;
class QComboBox;
class QFormLayout;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// The main window: owns the application state and every other window. Its construction is
// split by box (VantrelLayout.cpp), its sweep-result handling (VantrelData.cpp), the
// connection and sweep control (VantrelSerial.cpp) and the files (VantrelFiles.cpp).
class Vantrel : public QWidget {
    Q_OBJECT
public:
    static const QString version;
    static const QList<QColor> default_marker_colors;

    explicit Vantrel(QWidget *parent = nullptr);
    ~Vantrel() override;

    QSize sizeHint() const override { return {1100, 950}; }

    // Serial ports of the analysers found (USB 0483:5740), in enumeration order.
    static QStringList getPort();

    // Writes S1P/S2P files; the error text when writing failed, else empty. The dialogs of
    // exportFileS1P/exportFileS2P end here.
    QString exportS1PTo(const QString &path);
    QString exportS2PTo(const QString &path);
    // What "Load as sweep" and "Load reference" do once a file was chosen.
    void loadSweepFrom(const QString &path);
    void loadReferenceFrom(const QString &path);

    // Reference sweep; an empty list is replaced by the current sweep's.
    void setReference(const DatapointList &s11 = {}, const DatapointList &s21 = {},
                      const QString &source = {});
    void saveData(const DatapointList &s11, const DatapointList &s21,
                  const QString &source = {});

    AppState state;
    QSettings settings;
    QIcon icon;

    DatapointList referenceS11data;
    DatapointList referenceS21data;
    QString referenceSource;
    QList<Marker *> markers;
    double scaleFactor = 1.0;
    const QString baseTitle;

    // Shows an error text; a modal "Error" box unless a test replaces it.
    std::function<void(const QString &)> errorPresenter;
    // Shows a titled warning (the "No data to save" boxes); a modal box unless a test replaces it.
    std::function<void(const QString &title, const QString &text)> warningPresenter;
    // The last step of closing: ends the process at once. Tests replace it.
    std::function<void()> endProcess;

    QGridLayout *charts_layout = nullptr;
    QFrame *marker_frame = nullptr;
    QVBoxLayout *marker_column = nullptr;
    QFormLayout *marker_control_layout = nullptr;
    QVBoxLayout *marker_data_layout = nullptr;

    FrequencyInputWidget *sweepStartInput = nullptr;
    FrequencyInputWidget *sweepEndInput = nullptr;
    FrequencyInputWidget *sweepCenterInput = nullptr;
    FrequencyInputWidget *sweepSpanInput = nullptr;
    QLineEdit *sweepCountInput = nullptr;
    QLabel *sweepStepLabel = nullptr;
    QProgressBar *sweepProgressBar = nullptr;
    QPushButton *btnSweep = nullptr;
    QPushButton *btnStopSweep = nullptr;
    QPushButton *btnResetReference = nullptr;
    QPushButton *btnSerialToggle = nullptr;
    QPushButton *btnDeviceSettings = nullptr;
    QPushButton *showMarkerButton = nullptr;
    QPushButton *tdr_button = nullptr;
    QRadioButton *lockedRadioButton = nullptr;
    QComboBox *serialPortInput = nullptr;
    QLabel *s11_min_swr_label = nullptr;
    QLabel *s11_min_rl_label = nullptr;
    QLabel *s21_min_gain_label = nullptr;
    QLabel *s21_max_gain_label = nullptr;
    QLabel *tdr_result_label = nullptr;
    AutoReconnect *autoReconnect = nullptr;

    QWidget *sweepSettingsWindow = nullptr;
    QWidget *analysis_window = nullptr;
    QWidget *tdr_window = nullptr;
    QWidget *deviceSettingsWindow = nullptr;
    QWidget *fileWindow = nullptr;
    QWidget *calibrationWindow = nullptr;
    QWidget *displaySetupWindow = nullptr;
    QWidget *aboutWindow = nullptr;

public Q_SLOTS:
    void rescanSerialPort();
    void serialButtonClick();
    void startSerial();
    void stopSerial();
    void sweep();
    void stopSweep();
    void toggleSweepSettings(bool disabled);
    void showError(const QString &text);
    void showSweepError();
    void showFatalSweepError();
    void changeFont(const QFont &font);
    void setSweepTitle(const QString &title);

    void displaySettingsWindow();
    void displaySweepSettingsWindow();
    void displayDeviceSettingsWindow();
    void displayCalibrationWindow();
    void displayFileWindow();
    void displayTDRWindow();
    void displayAnalysisWindow();
    void displayAboutWindow();

    void dataUpdated();
    void sweepFinished();
    void markerUpdated(Marker *marker);
    void updateCenterSpan();
    void updateStartEnd();
    void updateStepSize();
    void updateTitle();
    void toggleMarkerFrame();
    void resetReference();
    void loadSweepFile();
    void loadReferenceFile();
    void exportFileS1P();
    void exportFileS2P();

Q_SIGNALS:
    void dataAvailable();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildSweepControlBox(QVBoxLayout *leftColumn);
    void buildMarkersBox(QVBoxLayout *leftColumn);
    void buildMarkerColumn();
    void buildTdrBox(QVBoxLayout *leftColumn);
    void buildReferenceBox(QVBoxLayout *leftColumn);
    void buildSerialBox(QVBoxLayout *leftColumn);
    void buildFileWindow();
    void buildWindowButtons(QVBoxLayout *leftColumn);
    void showWindow(QWidget *window);
    // Title with dataLock already held by the caller.
    void updateTitleLocked();
    bool serialIsOpen();
    // Fills empty start/stop fields from the analyser's frequency list; false when the list
    // is not 101 whole numbers.
    bool applyInitialRange(const QStringList &frequencies);
};
