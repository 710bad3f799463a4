// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QSettings>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// A named frequency range (Hz). Nothing ties start to end: a user may enter them either way.
struct Band {
    QString name;
    int64_t start = 0;
    int64_t end = 0;
    bool operator==(const Band &o) const {
        return name == o.name && start == o.start && end == o.end;
    }
};

// The named bands that charts shade and the sweep settings offer, as an editable table (name,
// start Hz, end Hz). Kept in an INI store of its own ("Vantrel"/"Bands"), one "name;start;end"
// text per band.
class BandsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BandsModel(QObject *parent = nullptr);

    static const std::vector<Band> &default_bands();
    // "name;start;end"; nothing when the text is not a name and two whole numbers.
    static std::optional<Band> parseBand(const QString &text);
    static QString bandText(const Band &band);
    // The band's range widened by `paddingPercent` of its width on each side (rounded to whole
    // Hz, ties to even), the start kept at 1 Hz or more. 0 % gives the band's own limits.
    static std::pair<int64_t, int64_t> paddedRange(const Band &band, int paddingPercent);

    // Writes every row to the store and flushes it to disk.
    void saveSettings();
    // Back to the default bands, saved.
    void resetBands();
    // Appends ("New", 0, 0); not saved until the next save.
    void addRow();
    bool removeRow(int row);
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    void setColor(quint32 newArgb) { color = newArgb; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    std::vector<Band> bands;
    bool enabled = false;
    // The charts' shading, 0xAARRGGBB: grey at alpha 48.
    quint32 color = 0x30808080u;
    QSettings settings;

Q_SIGNALS:
    // An edit was refused (a ";" in a name would break the store, a limit that is no whole
    // number); the text says why, for the editor to show.
    void editRefused(const QString &message);
};
