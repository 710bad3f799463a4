#pragma once

#include <QWidget>

class BandsWindow;
class MarkerSettingsWindow;
class Vantrel;

// "Display settings": how charts and markers look. Building it applies the stored marker
// choice (through the marker settings window it owns) at start.
class DisplaySettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit DisplaySettingsWindow(Vantrel &app);

    void displayMarkerWindow();
    void displayBandsWindow();

    MarkerSettingsWindow *marker_window = nullptr;
    BandsWindow *bandsWindow = nullptr;

private:
    Vantrel &app_;
};
