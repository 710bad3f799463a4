// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/analysis/TDWindowChooser.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>

// Offers a window shape and the beta that goes with the Kaiser shape, and hands both out as one
// TDWindow through choice(). Each shape is stored as item data, so choice() does not depend on the
// list order. Edits to either widget emit changed(); the initial values are set before connecting
// and stay silent.
TDWindowChooser::TDWindowChooser(const TDWindow &initial, QWidget *parent)
    : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    shape = new QComboBox;
    for (const TDWindowShape s : {TDWindowShape::Rectangular, TDWindowShape::Hann,
                                  TDWindowShape::Blackman, TDWindowShape::Kaiser}) {
        // The name alone; beta has its own field.
        shape->addItem(td_window_name({s, 6.0}).section(QLatin1Char(' '), 0, 0), int(s));
        // The entry just added is the last one.
        if (s == initial.shape)
            shape->setCurrentIndex(shape->count() - 1);
    }
    beta = new QDoubleSpinBox;
    // Set before the value, which is clamped to this range.
    beta->setRange(0.0, kMaxKaiserBeta);
    beta->setDecimals(1);
    beta->setValue(initial.kaiserBeta);
    beta->setPrefix(QStringLiteral("\u03b2 "));
    beta->setEnabled(initial.shape == TDWindowShape::Kaiser);
    row->addWidget(shape, 1);
    row->addWidget(beta);
    connect(shape, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        // Beta keeps its number while disabled, and choice() still returns it.
        beta->setEnabled(shape->currentData().toInt() == int(TDWindowShape::Kaiser));
        Q_EMIT changed();
    });
    connect(beta, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &TDWindowChooser::changed);
}

TDWindow TDWindowChooser::choice() const {
    return {TDWindowShape(shape->currentData().toInt()), beta->value()};
}
