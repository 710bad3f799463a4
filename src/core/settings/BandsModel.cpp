// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/BandsModel.h"

#include "core/log/Logging.h"
#include "core/settings/SettingsFileCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Keeps the list of frequency bands as an editable three-column table of name, start and end in
// Hz, and stores it in a settings file. The constructor loads the stored texts through parseBand,
// or takes the defaults when there are none; saveSettings writes the whole list back through
// bandText, so the two must agree on the format. Edits, removals and a reset change the vector,
// signal the views and save, while addRow does not save.
const vlog::Logger logger("Vantrel.Settings");

constexpr int kColumns = 3;

std::optional<int64_t> wholeNumber(const QString &text) {
    bool ok = false;
    // Digits with an optional sign; 14.2 or 14M yields no value, as does a number beyond 64 bits.
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return int64_t(v);
}
} // namespace

const std::vector<Band> &BandsModel::default_bands() {
    // Built once and shared by reference; the constructor and resetBands copy it, so edits leave
    // the defaults as they are.
    static const std::vector<Band> bands = {
        {QStringLiteral("2200 m"), 135700, 137800},
        {QStringLiteral("630 m"), 472000, 479000},
        {QStringLiteral("160 m"), 1800000, 2000000},
        {QStringLiteral("80 m"), 3500000, 3800000},
        {QStringLiteral("60 m"), 5250000, 5450000},
        {QStringLiteral("40 m"), 7000000, 7200000},
        {QStringLiteral("30 m"), 10100000, 10150000},
        {QStringLiteral("20 m"), 14000000, 14350000},
        {QStringLiteral("17 m"), 18068000, 18168000},
        {QStringLiteral("15 m"), 21000000, 21450000},
        {QStringLiteral("12 m"), 24890000, 24990000},
        {QStringLiteral("10 m"), 28000000, 29700000},
        {QStringLiteral("6 m"), 50000000, 52000000},
        {QStringLiteral("4 m"), 69887500, 70512500},
        {QStringLiteral("2 m"), 144000000, 146000000},
        {QStringLiteral("70 cm"), 432000000, 438000000},
        {QStringLiteral("23 cm"), 1240000000, 1300000000},
    };
    return bands;
}

// Takes 20 m;14000000;14350000. The name is kept as it stands, spaces included, while the limits
// are trimmed.
std::optional<Band> BandsModel::parseBand(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() != kColumns)
        return std::nullopt;
    const auto start = wholeNumber(parts.at(1));
    const auto end = wholeNumber(parts.at(2));
    if (!start || !end)
        return std::nullopt;
    return Band{parts.at(0), *start, *end};
}

QString BandsModel::bandText(const Band &band) {
    return QStringLiteral("%1;%2;%3").arg(band.name).arg(band.start).arg(band.end);
}

std::pair<int64_t, int64_t> BandsModel::paddedRange(const Band &band, int paddingPercent) {
    int64_t start = band.start;
    int64_t stop = band.end;
    if (paddingPercent > 0) {
        // In doubles and held to 64 bits: a band read from a broken file may hold any numbers,
        // and the difference or the padded ends of extreme ones overflow.
        const auto held = [](double v) {
            constexpr double limit = 9223372036854775807.0; // 2^63, the first double beyond
            if (v >= limit)
                return std::numeric_limits<int64_t>::max();
            if (v < -limit)
                return std::numeric_limits<int64_t>::min();
            return int64_t(v);
        };
        // 20 m with 10 percent: width 350000, d 35000, result 13965000 to 14385000.
        const double width = double(stop) - double(start);
        // nearbyint rounds ties to even in the default rounding mode.
        const double d = std::nearbyint(width * paddingPercent / 100.0);
        // A start padded to zero or below becomes 1 Hz.
        start = std::max<int64_t>(held(double(start) - d), 1);
        stop = held(double(stop) + d);
    }
    return {start, stop};
}

BandsModel::BandsModel(QObject *parent)
    : QAbstractTableModel(parent)
    , settings(settings_file::store_path(QStringLiteral("Bands")), QSettings::IniFormat) {
    // Set before the first read, so that stored names are decoded as UTF-8.
    settings.setIniCodec("UTF-8");
    enabled = settings.value(QStringLiteral("ShowBands"), false).toBool();
    // The test is for the key, not its content: a stored list without usable entries leaves the
    // table empty rather than bringing the defaults back.
    if (!settings.contains(QStringLiteral("bands"))) {
        bands = default_bands();
        return;
    }
    const QStringList stored = settings.value(QStringLiteral("bands")).toStringList();
    for (const QString &text : stored) {
        if (text.isEmpty())
            continue;
        if (const auto band = parseBand(text))
            bands.push_back(*band);
        else
            logger.warning(QStringLiteral("Skipping stored band that is not \"name;start;end\": %1")
                               .arg(text));
    }
}

void BandsModel::saveSettings() {
    QStringList texts;
    for (const Band &b : bands)
        texts << bandText(b);
    settings.setValue(QStringLiteral("bands"), texts);
    // setValue may just change memory; sync writes the file, after which status can tell of a
    // failure.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        logger.error(
            QStringLiteral("Could not write the band list to %1").arg(settings.fileName()));
}

void BandsModel::resetBands() {
    // The reset pair makes views drop their indexes, since rows may vanish or change.
    beginResetModel();
    bands = default_bands();
    endResetModel();
    saveSettings();
}

void BandsModel::addRow() {
    const int row = int(bands.size());
    // The new row reaches the file with the next save, such as that after setData.
    beginInsertRows(QModelIndex(), row, row);
    bands.push_back(Band{QStringLiteral("New"), 0, 0});
    endInsertRows();
}

bool BandsModel::removeRow(int row) { return removeRows(row, 1); }

bool BandsModel::removeRows(int row, int count, const QModelIndex &parent) {
    if (parent.isValid() || row < 0 || count < 1 || row + count > int(bands.size()))
        return false;
    // The last argument is the last row removed, not one past it, and the call must precede the
    // erase.
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    bands.erase(bands.begin() + row, bands.begin() + row + count);
    endRemoveRows();
    saveSettings();
    return true;
}

int BandsModel::rowCount(const QModelIndex &parent) const {
    // A flat table: cells have no children, so a valid parent counts no rows.
    return parent.isValid() ? 0 : int(bands.size());
}

int BandsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant BandsModel::data(const QModelIndex &index, int role) const {
    // index() does not check the upper row bound, so it is checked here and in setData.
    if (!index.isValid() || index.row() >= int(bands.size()) || index.column() >= kColumns)
        return {};
    const Band &b = bands[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case 0:
            return b.name;
        case 1:
            // Cast because QVariant has a constructor for qlonglong, while int64_t may be long,
            // which is ambiguous.
            return qlonglong(b.start);
        default:
            return qlonglong(b.end);
        }
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? int(Qt::AlignCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool BandsModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= int(bands.size()) ||
        index.column() >= kColumns)
        return false;
    Band &b = bands[size_t(index.row())];
    if (index.column() == 0) {
        const QString name = value.toString();
        // The semicolon separates the stored fields: a name with one would give more than three
        // parts, and parseBand would refuse the band at the next load.
        if (name.contains(QLatin1Char(';'))) {
            const QString message =
                QStringLiteral("A band name cannot contain \";\": \"%1\" was not taken.").arg(name);
            logger.warning(message);
            Q_EMIT editRefused(message);
            return false;
        }
        b.name = name;
    } else {
        const auto limit = wholeNumber(value.toString());
        // Refused input leaves the band as it was and is reported to listeners through
        // editRefused.
        if (!limit) {
            const QString message =
                QStringLiteral("A band limit is a whole number of Hz: \"%1\" was not taken.")
                    .arg(value.toString());
            logger.warning(message);
            Q_EMIT editRefused(message);
            return false;
        }
        (index.column() == 1 ? b.start : b.end) = *limit;
    }
    // Reached just after a change was taken; each accepted edit writes the whole list to the file.
    Q_EMIT dataChanged(index, index);
    saveSettings();
    return true;
}

QModelIndex BandsModel::index(int row, int column, const QModelIndex &parent) const {
    if (parent.isValid() || row < 0 || column < 0 || column >= kColumns)
        return {};
    return createIndex(row, column);
}

QVariant BandsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal) {
        switch (section) {
        case 0:
            return QStringLiteral("Band");
        case 1:
            return QStringLiteral("Start (Hz)");
        case 2:
            return QStringLiteral("End (Hz)");
        default:
            return QStringLiteral("Invalid");
        }
    }
    // Vertical headers and other roles take the base class's answer, which for display is the row
    // number counted from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags BandsModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEditable | Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
