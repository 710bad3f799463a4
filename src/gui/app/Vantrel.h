#pragma once

#include <QWidget>

// The main window: owns the application state and every other window.
class Vantrel : public QWidget {
    Q_OBJECT
public:
    explicit Vantrel(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {1100, 950}; }

    const QString baseTitle;
};
