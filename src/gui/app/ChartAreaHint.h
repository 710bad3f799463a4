// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;

// The note shown in the empty chart area at first start: how to reach an analyser (plug it in
// and rescan, or type its port) or try the simulator (--demo). It lets mouse events through
// to whatever lies below it, and goes away for good with the first data (dismiss).
class ChartAreaHint : public QWidget {
    Q_OBJECT
public:
    explicit ChartAreaHint(QWidget *parent = nullptr);

    static QString text();
    // The note while the demo connects to its simulator.
    static QString demoText();
    void showDemoText();
    QString shownText() const;
    // Hides the hint for the rest of the run.
    void dismiss();
    bool dismissed() const { return dismissed_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *label_ = nullptr;
    bool dismissed_ = false;
};
