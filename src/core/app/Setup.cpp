// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/Setup.h"

#include "core/files/AtomicFile.h"
#include "core/files/InputFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <cmath>

namespace {

// Converts a Setup to JSON text and back, for a file on disk and for one key of the settings
// store. Both routes go through setup_to_json and setup_from_json, so the key names in the two
// must match. Reading is tolerant: a missing key leaves its optional field unset, and a field that
// fails its check is left out with a note while the others still load. The error text is kept for
// input from which nothing could be loaded.
const QString kFormat = QStringLiteral("vantrel-setup");
// Far above any real set-up (64 markers, 10000 limit rows).
constexpr qint64 kMaxSetupBytes = 8 * 1024 * 1024;
const QString kStoreKey = QStringLiteral("Setup/Json");

// readMarkers looks up these same keys. Renaming one only here would make it read back as its
// default or, for "frequency_hz", make the reader refuse the whole list.
QJsonObject markerJson(const SetupMarker &m) {
    return QJsonObject{{QStringLiteral("frequency_hz"), double(m.frequencyHz)},
                       {QStringLiteral("delta_to"), m.deltaTo},
                       {QStringLiteral("tracking"), tracking_name(m.search.tracking)},
                       {QStringLiteral("search_chart"), m.search.chart},
                       {QStringLiteral("search_from_hz"), double(m.search.fromHz)},
                       {QStringLiteral("search_to_hz"), double(m.search.toHz)},
                       {QStringLiteral("target_level"), m.search.targetLevel}};
}

// A whole, non-negative number of Hz below 10^16 (exact in a double).
std::optional<int64_t> hzValue(const QJsonValue &v) {
    // A missing key arrives as an undefined value, so it ends here just like a text or a bool.
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The floor test refuses fractions such as 14200000.5. Zero passes, as it stands for a marker
    // that is not placed.
    if (!std::isfinite(d) || d < 0 || d > 1e16 || std::floor(d) != d)
        return std::nullopt;
    return int64_t(d);
}

// Reads single fields of one JSON object. The typed getters return nullopt silently for a missing
// key and with a note for an unfit value, so their result can be assigned straight to an optional
// field. Only references are held: the object and the notes list must outlive the reader.
class Reader {
public:
    Reader(const QJsonObject &o, QStringList &notes)
        : o_(o)
        , notes_(notes) {}

    std::optional<QString> text(const char *key) {
        const QJsonValue v = o_.value(QLatin1String(key));
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isString()) {
            skip(key, QStringLiteral("not a text"));
            return std::nullopt;
        }
        return v.toString().left(1000);
    }
    std::optional<bool> flag(const char *key) {
        const QJsonValue v = o_.value(QLatin1String(key));
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isBool()) {
            skip(key, QStringLiteral("not true or false"));
            return std::nullopt;
        }
        return v.toBool();
    }
    std::optional<int> whole(const char *key, int minimum, int maximum) {
        const QJsonValue v = o_.value(QLatin1String(key));
        if (v.isUndefined())
            return std::nullopt;
        const double d = v.toDouble(std::nan(""));
        // Checked as a double before the cast, so int(d) cannot overflow. With bounds 2 and
        // 100000, 101 passes, 2.5 fails the floor test and 1 fails the lower bound.
        if (!v.isDouble() || std::floor(d) != d || d < minimum || d > maximum) {
            skip(key, QStringLiteral("not a whole number from %1 to %2").arg(minimum).arg(maximum));
            return std::nullopt;
        }
        return int(d);
    }
    // Unchecked access for the list fields, whose callers test the kind and the size themselves; a
    // missing key gives an undefined value.
    QJsonValue value(const char *key) const { return o_.value(QLatin1String(key)); }
    void skip(const char *key, const QString &why) {
        // One arg() call fills both places, so a "%1" or "%2" inside the reason is not taken for a
        // placeholder.
        notes_ << QStringLiteral("\"%1\" was not loaded: %2.").arg(QLatin1String(key), why);
    }

private:
    const QJsonObject &o_;
    QStringList &notes_;
};

// One marker without a valid frequency drops the whole list, because leaving out just that marker
// would shift the numbers that "delta_to" refers to. Unfit values in the other fields fall back to
// a default without a note.
std::optional<std::vector<SetupMarker>> readMarkers(Reader &r) {
    const QJsonValue v = r.value("markers");
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isArray() || v.toArray().isEmpty() || v.toArray().size() > 64) {
        r.skip("markers", QStringLiteral("not a list of 1 to 64 markers"));
        return std::nullopt;
    }
    const QJsonArray list = v.toArray();
    std::vector<SetupMarker> markers;
    for (int i = 0; i < list.size(); ++i) {
        // An entry that is not an object becomes an empty one, so it is refused by the frequency
        // check below and reported by its number.
        const QJsonObject o = list.at(i).toObject();
        SetupMarker m;
        const auto f = hzValue(o.value(QStringLiteral("frequency_hz")));
        if (!f) {
            r.skip("markers", QStringLiteral("marker %1 has no frequency in Hz").arg(i + 1));
            return std::nullopt;
        }
        m.frequencyHz = *f;
        const int delta = o.value(QStringLiteral("delta_to")).toInt(0);
        // References count from 1 while i counts from 0. In a list of three, the second marker (i
        // = 1) may refer to 1 or 3; 4, a negative number or its own number 2 becomes 0, no
        // reference.
        m.deltaTo = delta >= 1 && delta <= list.size() && delta != i + 1 ? delta : 0;
        m.search.tracking = tracking_from_name(o.value(QStringLiteral("tracking")).toString());
        const QString chart = o.value(QStringLiteral("search_chart")).toString();
        // A missing or empty name keeps the chart that the search settings start with.
        if (!chart.isEmpty())
            m.search.chart = chart.left(100);
        const auto from = hzValue(o.value(QStringLiteral("search_from_hz")));
        const auto to = hzValue(o.value(QStringLiteral("search_to_hz")));
        // The range is taken only as a pair: with one end missing, or from 10 MHz to 5 MHz, both
        // ends keep their defaults. Equal ends are accepted.
        if (from && to && *from <= *to) {
            m.search.fromHz = *from;
            m.search.toHz = *to;
        }
        const double level = o.value(QStringLiteral("target_level")).toDouble(-3.0);
        m.search.targetLevel = std::isfinite(level) ? level : -3.0;
        markers.push_back(m);
    }
    return markers;
}

} // namespace

QByteArray setup_to_json(const Setup &s) {
    QJsonObject o{{QStringLiteral("format"), kFormat},
                  {QStringLiteral("version"), Setup::kVersion}};
    // An unset field writes no key at all, which the reader turns back into an unset field. Only
    // types that convert to a JSON value fit here; the lists further down are built by hand.
    const auto put = [&](const char *key, const auto &value) {
        if (value)
            o.insert(QLatin1String(key), *value);
    };
    put("start", s.start);
    put("stop", s.stop);
    put("segments", s.segments);
    put("points_per_segment", s.pointsPerSegment);
    put("log_sweep", s.logSweep);
    put("averaging", s.averaging);
    put("averages", s.averages);
    put("discard", s.discard);
    put("port", s.port);
    put("calibration_file", s.calibrationFile);
    if (s.markers) {
        QJsonArray markers;
        for (const SetupMarker &m : *s.markers)
            markers.append(markerJson(m));
        o.insert(QStringLiteral("markers"), markers);
    }
    if (s.charts)
        o.insert(QStringLiteral("charts"), QJsonArray::fromStringList(*s.charts));
    if (s.memoriesVisible) {
        QJsonArray visible;
        for (bool v : *s.memoriesVisible)
            visible.append(v);
        o.insert(QStringLiteral("memories_visible"), visible);
    }
    if (s.limits)
        o.insert(QStringLiteral("limits"), QString::fromUtf8(limits_csv(*s.limits)));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

SetupRead setup_from_json(const QByteArray &text) {
    SetupRead result;
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
    // Text that does not parse gives a null document with a reason and an offset. Valid JSON such
    // as [1] gets past that and fails the object test instead.
    if (doc.isNull() || !doc.isObject()) {
        result.error = doc.isNull() ? QStringLiteral("Not a set-up file: %1 at byte %2.")
                                          .arg(parse.errorString())
                                          .arg(parse.offset)
                                    : QStringLiteral("Not a set-up file: no JSON object.");
        return result;
    }
    const QJsonObject o = doc.object();
    // Tested before any field is read, so the set-up stays empty on this error. A missing "format"
    // reads as an empty text and is refused as well.
    if (o.value(QStringLiteral("format")).toString() != kFormat) {
        result.error = QStringLiteral("Not a set-up file: \"format\" is not \"%1\".").arg(kFormat);
        return result;
    }
    // A newer version only adds a note, and the fields are still read one by one. A missing
    // version, or one that is not a whole number, counts as 0 and passes without a note.
    const int version = o.value(QStringLiteral("version")).toInt(0);
    if (version > Setup::kVersion)
        result.notes << QStringLiteral("The file was written by a newer version (set-up version "
                                       "%1); what this version knows was loaded.")
                            .arg(version);
    // The reader appends directly to the result's notes, so they come out in the order of the
    // reads below.
    Reader r(o, result.notes);
    Setup &s = result.setup;
    s.start = r.text("start");
    s.stop = r.text("stop");
    s.segments = r.text("segments");
    s.pointsPerSegment = r.whole("points_per_segment", 2, 100000);
    s.logSweep = r.flag("log_sweep");
    s.averaging = r.flag("averaging");
    s.averages = r.text("averages");
    s.discard = r.text("discard");
    s.port = r.text("port");
    s.calibrationFile = r.text("calibration_file");
    s.markers = readMarkers(r);
    const QJsonValue charts = r.value("charts");
    if (!charts.isUndefined()) {
        QStringList names;
        for (const QJsonValue &v : charts.toArray())
            names << v.toString().left(100);
        // toArray() gives an empty list for any other kind of value, so the loop above needs no
        // check of its own. An entry that is not a text becomes an empty name and still counts
        // towards the six.
        if (charts.isArray() && names.size() == 6)
            s.charts = names;
        else
            r.skip("charts", QStringLiteral("not a list of six chart names"));
    }
    const QJsonValue memories = r.value("memories_visible");
    if (!memories.isUndefined()) {
        std::vector<bool> visible;
        for (const QJsonValue &v : memories.toArray())
            visible.push_back(v.toBool());
        // Entries that are not bools were read as false. An empty list is accepted, and so is any
        // length up to 64.
        if (memories.isArray() && visible.size() <= 64)
            s.memoriesVisible = visible;
        else
            r.skip("memories_visible", QStringLiteral("not a list of true or false"));
    }
    if (const auto limits = r.text("limits")) {
        const LimitFileResult parsed = parse_limits(limits->toUtf8());
        if (parsed.ok())
            s.limits = parsed.segments;
        else
            r.skip("limits", QStringLiteral("limit lines, %1").arg(parsed.error));
    }
    return result;
}

SetupRead read_setup_file(const QString &path) {
    SetupRead result;
    const files::FileStart start = files::read_file_start(path, kMaxSetupBytes);
    if (!start.error.isEmpty()) {
        result.error = start.error;
        return result;
    }
    // Tested before parsing: a text cut off at the bound would otherwise be reported as a JSON
    // syntax error.
    if (!start.whole) {
        result.error =
            QStringLiteral("Not a set-up file: larger than %1 bytes.").arg(kMaxSetupBytes);
        return result;
    }
    return setup_from_json(start.bytes);
}

QString write_setup_file(const QString &path, const Setup &setup) {
    AtomicFile file(path);
    // The chain stops at the first step that fails, so commit() is reached only once the whole
    // text has been written.
    if (file.open() && file.write(setup_to_json(setup)) && file.commit())
        return QString();
    return file.errorString();
}

void store_setup(QSettings &settings, const Setup &setup) {
    settings.setValue(kStoreKey, QString::fromUtf8(setup_to_json(setup)));
}

SetupRead stored_setup(QSettings &settings) {
    const QVariant v = settings.value(kStoreKey);
    // Nothing stored yet is no error: the caller gets an empty set-up without notes. A stored text
    // that cannot be read does come back with its error set.
    if (!v.isValid())
        return SetupRead{};
    return setup_from_json(v.toString().toUtf8());
}
