#include "windows/DisplaySettingsWindow.h"

#include "app/Vantrel.h"
#include "markers/MarkerSettingsWindow.h"
#include "windows/BandsWindow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

DisplaySettingsWindow::DisplaySettingsWindow(Vantrel &app)
    : QWidget(&app, Qt::Window), app_(app) {
    setWindowTitle(QStringLiteral("Display settings"));
    setWindowIcon(app.icon);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);

    marker_window = new MarkerSettingsWindow(app);
    bandsWindow = new BandsWindow(*app.bands, app.icon, this);

    auto *layout = new QVBoxLayout(this);
    auto *markersBox = new QGroupBox(QStringLiteral("Markers"));
    auto *markersRow = new QHBoxLayout(markersBox);
    auto *markerSettings = new QPushButton(QStringLiteral("Settings ..."));
    connect(markerSettings, &QPushButton::clicked, this,
            &DisplaySettingsWindow::displayMarkerWindow);
    markersRow->addWidget(markerSettings);
    layout->addWidget(markersBox);

    auto *bandsBox = new QGroupBox(QStringLiteral("Bands"));
    auto *bandsLayout = new QVBoxLayout(bandsBox);
    auto *manageBands = new QPushButton(QStringLiteral("Manage bands"));
    connect(manageBands, &QPushButton::clicked, this,
            &DisplaySettingsWindow::displayBandsWindow);
    bandsLayout->addWidget(manageBands);
    layout->addWidget(bandsBox);
}

void DisplaySettingsWindow::displayMarkerWindow() {
    marker_window->show();
    marker_window->activateWindow();
}

void DisplaySettingsWindow::displayBandsWindow() {
    bandsWindow->show();
    bandsWindow->activateWindow();
}
