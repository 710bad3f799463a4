// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/TDRScale.h"
#include "core/analysis/TimeGate.h"
#include "gui/charts/Chart.h"
#include "gui/charts/TDRSource.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QMenu;
class TDRProfile;

// The reflection profile of the TDR window over one-way distance: the impulse response (sweep
// colour, scaled to its peak) and the step response as an impedance (secondary colour), the
// strongest reflection, a position marker set with the pointer, and zoom and pan on both axes.
class TDRChart : public Chart {
    Q_OBJECT
public:
    explicit TDRChart(const QString &name, QWidget *parent = nullptr);

    // The window whose results are drawn; set right after both exist.
    void setSource(TDRSource *source);
    // Draws the profile of this S11 sweep instead of the window's (a chart made without the
    // window, as the command line's plot does).
    void setSweep(const DatapointList &s11, double velocityFactor = 0.66);
    const TDRProfile *profile() const;

    void setFixedSpan(bool fixed);
    void setFixedValues(bool fixed);
    void setMinimumLength();
    void setMaximumLength();
    void setMinimumImpedance();
    void setMaximumImpedance();
    void resetDisplayLimits();
    // Metres (one-way) under pixel column x; with `limit` held to the axis.
    double lengthAtPosition(int x, bool limit = true) const;
    // Ohms under pixel row y.
    double valueAtPosition(int y) const;
    void zoomTo(int x1, int y1, int x2, int y2) override;
    bool isPlotable(int x, int y) const;

    TDRAxes axes() const;
    // "TDR impedance (Ω)": the name and the left axis's quantity, written above it.
    QString axisTitle() const;
    TDRPlot plot() const;
    TDRIndexRange indexRange() const;
    TDRImpedanceRange impedanceRange() const;
    // Relabels the four limit entries as the menu does before it opens.
    void updateMenu();

    // The vertical axis of the step trace: ohms, or rho when the window shows reflection.
    bool showsReflection() const;
    bool showsTime() const;
    TDRImpedanceRange verticalRange() const;
    // The window's gate, and its edges as pixel columns (not held to the plot); nothing when
    // no gate is shown or there is no profile.
    std::optional<TimeGate> gate() const;
    std::optional<std::pair<double, double>> gatePixels() const;
    // Round-trip seconds under pixel column x.
    double timeAtPosition(int x) const;
    // The colour of the gate's band and edges, readable on the background.
    QColor gateColor() const;

    // The number dialog; tests replace it (nullopt cancels).
    std::function<std::optional<double>(QWidget *, const QString &title, const QString &label,
                                        double value, double minimum)>
        askNumber;

    TDRSource *tdrSource = nullptr;
    double minDisplayLength = 0;
    double maxDisplayLength = 50;
    bool fixedSpan = false;
    double minImpedance = 0;
    double maxImpedance = 1000;
    bool fixedValues = false;
    int markerLocation = -1;
    // Limits still at their start or "Reset" values are written as whole numbers in the menu.
    bool minLengthWhole = true, maxLengthWhole = true;
    bool minImpedanceWhole = true, maxImpedanceWhole = true;

    // 30, 20, 20 and 25 pixels at small fonts; the left and top ones grow with the font so
    // the impedance labels ("1000.0") and the chart's name stay whole beside the plot.
    int leftMargin = 30;
    int rightMargin = 20;
    int topMargin = 20;
    int bottomMargin = 25;

    QMenu *menu = nullptr;
    QAction *lengthAutomatic = nullptr;
    QAction *lengthFixed = nullptr;
    QAction *lengthStart = nullptr;
    QAction *lengthStop = nullptr;
    QAction *impedanceAutomatic = nullptr;
    QAction *impedanceFixed = nullptr;
    QAction *impedanceMaximum = nullptr;
    QAction *impedanceMinimum = nullptr;

protected:
    Chart *createCopy() const override;
    void copyTo(Chart *target) const override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void drawGate(QPainter &qp, int plotBottom, int w, int h);
    // The length (or time) lines and labels.
    void drawLengthGrid(QPainter &qp, const TDRIndexRange &r, int plotBottom, int w);
    // The impedance (or reflection) lines and labels.
    void drawImpedanceGrid(QPainter &qp, const TDRImpedanceRange &z, int plotBottom, int w, int h);
    // The impulse and step traces, the strongest reflection and the marker on them.
    void drawProfile(QPainter &qp, const TDRIndexRange &r, const TDRImpedanceRange &z, int w,
                     int h);
    // A sample's position along the axis as the labels write it: "1.5m" or "3.3ns".
    QString axisText(int sample, int decimals) const;
    enum class GateDrag { None, Start, Stop, Whole };
    GateDrag gateDrag_ = GateDrag::None;
    double dragOffset_ = 0.0; // seconds from the pointer to the gate's start
    void buildMenu();
    void updateMargins();
    bool hasProfile() const;
    std::shared_ptr<TDRProfile> ownProfile;
};
