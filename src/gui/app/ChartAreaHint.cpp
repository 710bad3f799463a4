// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/ChartAreaHint.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ChartAreaHint::ChartAreaHint(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chartAreaHint"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Base);
    label_ = new QLabel(text());
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setForegroundRole(QPalette::Text);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(18, 14, 18, 14);
    inner->addWidget(label_);
    // Wide enough for whole sentences, at most about 60 characters a line. Stretches, not
    // alignment flags, centre it: an aligned item would lose the label's height-for-width.
    const int em = fontMetrics().averageCharWidth();
    frame->setMinimumWidth(34 * em);
    frame->setMaximumWidth(62 * em);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(frame, 4);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(2);
}

QString ChartAreaHint::text() {
    // Names to type stand on lines of their own, where wrapping cannot split them.
    return QStringLiteral(
        "No measurement yet.\n\n"
        "To measure, plug in the analyser, press \"Rescan\" and then \"Connect to NanoVNA\". "
        "If its port is not listed, type it into the \"Serial port\" box, for example:\n"
        "    /dev/ttyACM0\n\n"
        "To try the program without an analyser, start it with:\n"
        "    vantrel --demo\n"
        "It connects to a simulated analyser measuring a filter.");
}

QString ChartAreaHint::demoText() {
    return QStringLiteral(
        "No measurement yet.\n\n"
        "This is the demo: the program is connecting to a simulated analyser with a 145 MHz "
        "band-pass filter behind it, and its first sweep fills the charts in a moment.\n\n"
        "To measure with a real analyser, plug it in, start the program as usual, press "
        "\"Rescan\" and then \"Connect to NanoVNA\".");
}

void ChartAreaHint::showDemoText() { label_->setText(demoText()); }

QString ChartAreaHint::shownText() const { return label_->text(); }

void ChartAreaHint::dismiss() {
    dismissed_ = true;
    hide();
}

void ChartAreaHint::showEvent(QShowEvent *event) {
    // Charts placed in the same cells later must not cover it while it is shown.
    raise();
    QWidget::showEvent(event);
}
