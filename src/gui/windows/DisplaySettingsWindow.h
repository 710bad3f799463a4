// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class BandsWindow;
class DisplayBoard;
class Chart;
class MarkerSettingsWindow;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QPushButton;
class QRadioButton;
class QSpinBox;
class Workbench;

// "Display settings": the chart grid, markers, VSWR markers and every drawing option. Each
// change is stored at once and pushed to charts and markers; building the window applies the
// stored state at start. Construction and layout are here, the handlers in
// DisplaySettingsHandlers.cpp.
class DisplaySettingsWindow : public QWidget {
    Q_OBJECT
public:
    DisplaySettingsWindow(Workbench &bench, DisplayBoard &board, QWidget *parent);

    static const QStringList &fontSizes();
    // The chart shown at start in grid cell (row, column), or "None".
    static QString defaultChart(int row, int column);

    // Puts the chart named `name` (or nothing for "None") into the grid cell; a chart already
    // shown in another cell is shown as a copy.
    void changeChart(int row, int column, const QString &name);

    void changeReturnLoss();
    void changeShowLines();
    void changeShowMarkerNumber();
    void changeFilledMarkers();
    void changeMarkerAtTip();
    void changePointSize(int size);
    void changeLineThickness(int size);
    void changeMarkerSize(int size);
    void validateMarkerSize();
    void changeDarkMode();
    void changeCustomColors();
    // name: "background", "foreground", "text", "bands" or "vswr".
    void setColor(const QString &name, const QColor &color);
    void setSweepColor(const QColor &color);
    void setSecondarySweepColor(const QColor &color);
    void setReferenceColor(const QColor &color);
    void setSecondaryReferenceColor(const QColor &color);
    void setShowBands(bool show);
    void changeFont();
    void displayBandsWindow();
    void displayMarkerWindow();
    void addMarker();
    void removeMarker();
    void addVSWRMarker();
    void removeVSWRMarker();

    // Opens the colour dialog; an invalid colour when cancelled. Tests replace it.
    std::function<QColor(const QColor &current)> colorPicker;
    // Asks for a VSWR value; nothing when cancelled. Tests replace it.
    std::function<std::optional<double>()> vswrAsker;

    MarkerSettingsWindow *marker_window = nullptr;
    BandsWindow *bandsWindow = nullptr;

    QColor sweepColor, secondarySweepColor, referenceColor, secondaryReferenceColor;
    QColor backgroundColor, foregroundColor, textColor, bandsColor, vswrColor;
    QList<double> vswrMarkers;

    QRadioButton *returnloss_is_negative = nullptr;
    QRadioButton *returnloss_is_positive = nullptr;
    QCheckBox *show_lines_option = nullptr;
    QCheckBox *dark_mode_option = nullptr;
    QPushButton *btnColorPicker = nullptr;
    QPushButton *btnSecondaryColorPicker = nullptr;
    QPushButton *btnReferenceColorPicker = nullptr;
    QPushButton *btnSecondaryReferenceColorPicker = nullptr;
    QSpinBox *pointSizeInput = nullptr;
    QSpinBox *lineThicknessInput = nullptr;
    QSpinBox *markerSizeInput = nullptr;
    QCheckBox *show_marker_number_option = nullptr;
    QCheckBox *filled_marker_option = nullptr;
    QRadioButton *marker_at_center = nullptr;
    QRadioButton *marker_at_tip = nullptr;
    QComboBox *chart_selectors[2][3] = {};
    QPushButton *btn_add_marker = nullptr;
    QPushButton *btn_remove_marker = nullptr;
    QCheckBox *use_custom_colors = nullptr;
    QPushButton *btn_background_picker = nullptr;
    QPushButton *btn_foreground_picker = nullptr;
    QPushButton *btn_text_picker = nullptr;
    QComboBox *font_dropdown = nullptr;
    QCheckBox *show_bands = nullptr;
    QPushButton *btn_bands_picker = nullptr;
    QPushButton *btn_vswr_picker = nullptr;
    QComboBox *vswr_marker_dropdown = nullptr;

private:
    QWidget *buildOptionsBox();
    // The options' rows for the trace colours, the point, line and marker sizes, and how
    // markers are drawn.
    void addTraceColorRows(QFormLayout *form);
    void addSizeRows(QFormLayout *form);
    void addMarkerDrawingRows(QFormLayout *form);
    QWidget *buildChartGrid();
    QWidget *buildMarkersBox();
    QWidget *buildChartColorsBox();
    QWidget *buildFontBox();
    QWidget *buildBandsBox();
    QWidget *buildVSWRBox();
    void applyStoredColors();
    void forEachChart(const std::function<void(Chart *)> &fn);
    void loadVSWRMarkers();
    // A "█" button showing `color`; a click asks for a new colour and hands it to `onColor`.
    QPushButton *colorButton(const QColor &color, std::function<void(const QColor &)> onColor,
                             const std::function<QColor()> &current);
    static void showColor(QPushButton *button, const QColor &color);
    // Pushes the scheme of the dark / light / custom choice to the charts and the application.
    void pushColorScheme(const QColor &background, const QColor &foreground, const QColor &text,
                         bool darkApplication);

    Workbench &bench_;
    DisplayBoard &board_;
};
