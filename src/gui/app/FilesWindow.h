#pragma once

#include <QWidget>

class Vantrel;

// The "Files" tool window: load a Touchstone file as sweep or reference, save S1P or S2P.
class FilesWindow : public QWidget {
    Q_OBJECT
public:
    explicit FilesWindow(Vantrel *app);
};
