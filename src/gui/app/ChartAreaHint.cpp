#include "app/ChartAreaHint.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

ChartAreaHint::ChartAreaHint(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chartAreaHint"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Base);
    frame->setMaximumWidth(520);
    label_ = new QLabel(text());
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setForegroundRole(QPalette::Text);
    label_->setMinimumWidth(220);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(18, 14, 18, 14);
    inner->addWidget(label_);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

QString ChartAreaHint::text() {
    return QStringLiteral(
        "No measurement yet.\n\n"
        "To measure, plug in the analyser, press \"Rescan\" and then \"Connect to NanoVNA\". "
        "If its port is not listed, type it into the \"Serial port\" box "
        "(for example /dev/ttyACM0).\n\n"
        "To try the program without an analyser, start it with --demo: it connects to a "
        "simulated analyser measuring a filter.");
}

void ChartAreaHint::dismiss() {
    dismissed_ = true;
    hide();
}

void ChartAreaHint::showEvent(QShowEvent *event) {
    // Charts placed in the same cells later must not cover it while it is shown.
    raise();
    QWidget::showEvent(event);
}
