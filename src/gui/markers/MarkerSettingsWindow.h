// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class Marker;
class QCheckBox;
class QListView;
class QStandardItem;
class QStandardItemModel;
class Workbench;

// "Marker settings": which readouts every marker shows and whether marker names are painted
// in the marker colour, with a live example marker. Constructing it gives the main window's
// markers their stored choice; OK and Apply store and apply, Cancel and Escape drop the edits.
class MarkerSettingsWindow : public QWidget {
    Q_OBJECT
public:
    MarkerSettingsWindow(Workbench &bench, QWidget *parent);
    ~MarkerSettingsWindow() override;

    struct FieldEntry {
        QString key;
        QString text;
    };
    // Every readout key with its list text, in display order.
    static const QList<FieldEntry> &fieldList();
    static const QStringList &defaultValue();
    static const DatapointList exampleData11;
    static const DatapointList exampleData21;

    void updateMarker();
    void updateField(QStandardItem *item);
    void applyButtonClick();
    void okButtonClick();
    void cancelButtonClick();
    void defaultButtonClick();
    void resetModel();

    Marker *exampleMarker = nullptr;
    QStringList savedFieldSelection;
    QStringList currentFieldSelection;
    QCheckBox *checkboxColouredMarker = nullptr;
    QStandardItemModel *model = nullptr;
    QListView *fieldSelectionView = nullptr;

private:
    // Gives every marker of the main window the saved choice.
    void applyToMarkers();
    Workbench &bench_;
};
