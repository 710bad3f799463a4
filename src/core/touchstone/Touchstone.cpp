#include "touchstone/Touchstone.h"

#include "app/Logging.h"
#include "touchstone/NumberText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

const vlog::Logger logger("Vantrel.Touchstone");

constexpr double kDegree = 3.14159265358979323846 / 180.0;
// A data line holds at most four value pairs (S11, S21, S12, S22).
constexpr size_t kMaxValues = 8;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The line starting at `pos` without its end (LF, CR LF or CR); moves `pos` past it.
std::string_view nextLine(std::string_view text, size_t &pos) {
    const size_t start = pos;
    size_t end = start;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    pos = end;
    if (pos < text.size()) {
        if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
            ++pos;
        ++pos;
    }
    return text.substr(start, end - start);
}

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Splits at runs of white space: the first field into `first`, up to kMaxValues further fields
// into `values`. Returns the number of further fields, counting those not stored.
size_t splitFields(std::string_view s, std::string_view *first, std::string_view *values) {
    size_t count = 0;
    size_t i = 0;
    bool haveFirst = false;
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i]))
            ++i;
        if (i == s.size())
            break;
        const size_t start = i;
        while (i < s.size() && !isBlank(s[i]))
            ++i;
        const std::string_view field = s.substr(start, i - start);
        if (!haveFirst) {
            *first = field;
            haveFirst = true;
        } else {
            if (count < kMaxValues)
                values[count] = field;
            ++count;
        }
    }
    return count;
}

// Frequency field times the unit factor, rounded to whole Hz (ties to even).
bool frequencyHz(std::string_view field, int64_t factor, int64_t *out) {
    double value = 0;
    if (!touchstone_text::parse_double(field, &value))
        return false;
    const double hz = std::nearbyint(value * double(factor));
    if (!(hz >= -9223372036854775808.0 && hz < 9223372036854775808.0))
        return false;
    *out = int64_t(hz);
    return true;
}

} // namespace

Touchstone::Touchstone(const QString &filename_) : filename(filename_) {}

const DatapointList &Touchstone::s(const QString &name) const {
    static const DatapointList none;
    static const char *const names[] = {"11", "21", "12", "22"};
    for (size_t i = 0; i < sdata.size(); ++i)
        if (name == QLatin1String(names[i]))
            return sdata[i];
    return none;
}

bool Touchstone::load() {
    logger.info(QStringLiteral("Attempting to open file %1").arg(filename));
    QFile file(filename);
    QString failure;
    QByteArray bytes;
    if (QFileInfo(filename).isDir())
        failure = QStringLiteral("Is a directory");
    else if (!file.open(QIODevice::ReadOnly))
        failure = file.errorString();
    else {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            failure = file.errorString();
    }
    if (!failure.isEmpty()) {
        logger.exception(QStringLiteral("Failed to open %1: %2").arg(filename, failure), {});
        return false;
    }
    return loads(std::string_view(bytes.constData(), size_t(bytes.size())));
}

bool Touchstone::loads(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    QString failure;
    size_t pos = 0;
    bool haveOptionLine = false;
    while (pos < text.size()) {
        const std::string_view line = trimmed(nextLine(text, pos));
        if (!line.empty() && line[0] == '!') {
            const QString comment = qs(line);
            logger.info(comment);
            comments.append(comment);
            continue;
        }
        haveOptionLine = true;
        opts.parse(qs(line), &failure);
        break;
    }
    if (!haveOptionLine)
        failure = QStringLiteral("Missing option line");
    if (failure.isEmpty())
        parseData(text, pos, &failure);
    if (!failure.isEmpty()) {
        logger.exception(QStringLiteral("Failed to parse %1: %2").arg(filename, failure), {});
        return false;
    }
    return true;
}

// The data lines from `pos` on; see the class comment for the failure rule.
bool Touchstone::parseData(std::string_view text, size_t pos, QString *failure) {
    const int64_t factor = opts.factor();
    enum class Form { RealImag, MagAngle, DbAngle };
    const Form form = opts.format == QLatin1String("ri")   ? Form::RealImag
                      : opts.format == QLatin1String("db") ? Form::DbAngle
                                                           : Form::MagAngle;
    const bool warnings = logger.enabled(vlog::Level::Warning);

    int64_t previous = 0;
    bool reorder = false;
    size_t expected = 0;
    bool haveExpected = false;
    std::string_view fields[kMaxValues];
    double values[kMaxValues];

    auto fail = [&](const char *reason, std::string_view line) {
        *failure = QLatin1String(reason) + qs(line);
        return false;
    };

    while (pos < text.size()) {
        const std::string_view line = trimmed(nextLine(text, pos));
        if (line.empty())
            continue;
        if (line[0] == '!') {
            const QString comment = qs(line);
            if (warnings)
                logger.warning(QStringLiteral("Comment after header: %1").arg(comment));
            comments.append(comment);
            continue;
        }

        std::string_view first;
        const size_t count = splitFields(line.substr(0, line.find('!')), &first, fields);
        int64_t freq = 0;
        if (!frequencyHz(first, factor, &freq))
            return fail("Not a frequency: ", line);
        if (freq <= previous) {
            if (warnings)
                logger.warning(QStringLiteral("Frequency not ascending: %1").arg(qs(line)));
            reorder = true;
        } else {
            previous = freq;
        }

        if (!haveExpected) {
            if (count % 2 != 0)
                return fail("Data values aren't pairs: ", line);
            if (count > kMaxValues)
                return fail("More than four value pairs: ", line);
            expected = count;
            haveExpected = true;
        } else if (count != expected) {
            return fail("Inconsistent number of pairs: ", line);
        }

        for (size_t i = 0; i < count; ++i)
            if (!touchstone_text::parse_double(fields[i], &values[i]))
                return fail("Not a number: ", line);
        for (size_t i = 0; i + 1 < count; i += 2) {
            const double a = values[i], b = values[i + 1];
            double re = a, im = b;
            if (form != Form::RealImag) {
                const double mag = form == Form::DbAngle ? std::pow(10.0, a / 20.0) : a;
                re = mag * std::cos(b * kDegree);
                im = mag * std::sin(b * kDegree);
            }
            sdata[i / 2].emplace_back(freq, re, im);
        }
    }

    if (reorder) {
        logger.warning(QStringLiteral("Reordering data"));
        for (DatapointList &list : sdata)
            std::stable_sort(list.begin(), list.end(), [](const Datapoint &x, const Datapoint &y) {
                return x.freq < y.freq;
            });
    }
    return true;
}
