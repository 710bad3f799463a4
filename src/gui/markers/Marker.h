// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/MarkerSearch.h"
#include "core/rf/Datapoint.h"
#include "gui/markers/Inputs.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <utility>

class QFormLayout;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

// A named, coloured frequency cursor. It snaps to the nearest S11 point of a sweep and shows
// readouts of the S11 and S21 points there. It owns a control row (frequency field, colour
// button, mouse-control radio button) and a readout group box; the main window places both.
class Marker : public QObject {
    Q_OBJECT
public:
    Marker(const QString &name, const QColor &initialColor, const QString &frequency = {});
    ~Marker() override;

    // Every readout key, in the order of the readout table.
    static const QStringList &fieldKeys();
    // The readouts shown when the settings hold no choice.
    static const QStringList &defaultFieldSelection();
    // The colours of the first markers, in order; later ones are grey.
    static const QList<QColor> &defaultColors();

    void setFieldSelection(const QStringList &keys);
    void buildForm();
    void setColor(const QColor &color);
    void setColoredText(bool colored);
    // Widths for the current font: the font is `scale` times as wide as the 8-point font; the
    // columns also grow to the font's widths of the texts they show.
    void setScale(double scale);

    // A new label with the name and the control row; the caller inserts both as one form row.
    std::pair<QLabel *, QHBoxLayout *> getRow();
    QGroupBox *getGroupBox() const { return group_box; }

    // Snaps to the nearest point of `points` (ascending frequencies); -1 when more than half a
    // step outside the sweep, when the frequency is 0 or less, or the list is empty.
    void findLocation(const DatapointList &points);
    void resetLabels();
    void updateLabels(const DatapointList &s11, const DatapointList &s21);
    // The readout text of one key (for tests and later readers).
    QString fieldText(const QString &key) const;
    // The caption of a readout ("Frequency:"), or empty for an unknown key.
    QString fieldCaption(const QString &key) const;

    // Readouts relative to another marker: the differences to its point show as Δ rows under
    // the readouts. Null (or a marker since destroyed) reads absolute.
    void setDeltaReference(Marker *reference);
    Marker *delta() const { return deltaReference.data(); }
    // The Δ rows from this marker's and the reference's points (call after updateLabels, with
    // both markers located on the same lists).
    void updateDeltaLabels(const DatapointList &s11, const DatapointList &s21);
    // Every Δ readout key, in order, and its caption ("Δ Frequency:").
    static const QStringList &deltaKeys();
    static QString deltaCaption(const QString &key);
    QString deltaText(const QString &key) const;

    QString _size_str() const;

    QString name = QStringLiteral("Marker");
    int64_t frequency = 0; // Hz; -1 when the last text was not a frequency
    QColor color;
    bool coloredText = true;
    int location = -1;
    bool returnloss_is_positive = false;
    QStringList fieldSelection;

    MarkerFrequencyInputWidget *frequencyInput = nullptr;
    QPushButton *btnColorPicker = nullptr;
    QRadioButton *isMouseControlledRadioButton = nullptr;
    // Opens the marker's menu of delta, search and tracking (filled by the main window).
    QToolButton *btnMenu = nullptr;
    QHBoxLayout *layout = nullptr;
    QPointer<Marker> deltaReference;
    MarkerSearchSettings search;
    QGroupBox *group_box = nullptr;

public Q_SLOTS:
    // Parses the text (-1 when it is not a frequency) and emits updated.
    void setFrequency(const QString &text);

Q_SIGNALS:
    void updated(Marker *marker);

private:
    // The readouts of the S11 point at `location`, a point with finite values.
    void updateS11Labels(const DatapointList &s11);

    struct Field {
        QString label;
        QLabel *value;
        QStringList widest; // the widest texts the readout shows in practice
    };
    void renewTitleStyle();
    // Column widths from the font: the labels and values shown fit whole.
    void fitWidths();
    void setField(const QString &key, const QString &text);

    std::map<QString, Field> fields;
    std::map<QString, QLabel *> deltaValues;
    QWidget *deltaBox = nullptr;
    QLabel *deltaTitle = nullptr;
    QHBoxLayout *columns = nullptr; // the two forms side by side
    QFormLayout *leftForm = nullptr;
    QFormLayout *rightForm = nullptr;
    double scale_ = 1.0;
};
