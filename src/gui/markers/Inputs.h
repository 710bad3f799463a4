// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

#include <cstdint>

// The frequency input fields: a line edit whose setText shows any frequency text in the short
// SI form ("14050000" is shown as "14.05MHz"). Used by the sweep fields and the markers.
class FrequencyInputWidget : public QLineEdit {
    Q_OBJECT
public:
    explicit FrequencyInputWidget(QWidget *parent = nullptr);
    explicit FrequencyInputWidget(const QString &text, QWidget *parent = nullptr);

    // Shows the text formatted; emits textChanged, never textEdited. Hides QLineEdit::setText.
    void setText(const QString &text);

    // Frequencies (Hz) of the points just above and below the marker's location; -1 for none.
    int64_t nextFrequency = -1;
    int64_t previousFrequency = -1;
};

// A marker's frequency field: Up and Down step the marker to the neighbouring point.
class MarkerFrequencyInputWidget : public FrequencyInputWidget {
    Q_OBJECT
public:
    using FrequencyInputWidget::FrequencyInputWidget;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
