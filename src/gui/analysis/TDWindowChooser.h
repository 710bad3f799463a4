// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/TimeDomain.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;

// A window shape for the time domain: rectangular, Hann, Blackman or Kaiser, and the Kaiser
// window's beta (enabled only for Kaiser).
class TDWindowChooser : public QWidget {
    Q_OBJECT
public:
    explicit TDWindowChooser(const TDWindow &initial, QWidget *parent = nullptr);

    TDWindow choice() const;

    QComboBox *shape = nullptr;
    QDoubleSpinBox *beta = nullptr;

Q_SIGNALS:
    void changed();
};
