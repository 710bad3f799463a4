// SPDX-License-Identifier: GPL-3.0-or-later
// Two version texts from arbitrary bytes (the first as UTF-8 up to a line feed, the rest as raw
// UTF-16, which can hold unpaired surrogates as a JSON text can): parsing never fails, the order
// is consistent, and the string form reads back as the same version.
#include "FuzzTargets.h"

#include "core/hardware/Version.h"
#include "core/update/UpdateDocument.h"

#include <QRegularExpression>

#include <climits>
#include <cstring>

namespace {

// Whether the text, after its numbers, holds another version the parser would prefer.
bool noteHoldsVersion(const QString &note) {
    static const QRegularExpression later(QStringLiteral("\\s\\d+\\.\\d+\\.\\d+"));
    return later.match(note).hasMatch();
}

// The parser reads versions as this regular expression does, anchored at the start; it is too
// slow to be the parser itself on long texts, so it is the reference on short ones.
void checkAgainstPattern(const Version &v, const QString &text) {
    // The pattern refuses text that is not valid UTF-16 (a lone surrogate) as a whole.
    for (int i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return;
    }
    if (text.size() > 512)
        return;
    static const QRegularExpression pattern(
        QStringLiteral("(.*\\s+)?(\\d+)\\.(\\d+)\\.(\\d+)(.*)"));
    const QRegularExpressionMatch m = pattern.match(text, 0, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchoredMatchOption);
    const auto number = [&m](int group) {
        bool ok = false;
        const int value = m.captured(group).toInt(&ok);
        return ok ? value : INT_MAX;
    };
    const bool same = m.hasMatch()
                          ? v.major == number(2) && v.minor == number(3) &&
                                v.revision == number(4) && v.note == m.captured(5)
                          : v.major == 0 && v.minor == 0 && v.revision == 0 && v.note.isEmpty();
    fuzz_check(same, "a version read otherwise than the pattern reads it: " + text.toStdString());
}

void checkOne(const Version &v, const QString &text) {
    fuzz_check(v.version_string == text, "version_string is not the text");
    checkAgainstPattern(v, text);
    fuzz_check(v.major >= 0 && v.minor >= 0 && v.revision >= 0, "a negative version number");
    const QString shown = v.toString();
    if (noteHoldsVersion(v.note))
        return;
    const Version back(shown);
    fuzz_check(back == v && back.version_string == shown, "the string form reads back otherwise");
    fuzz_check(Version::getVersion(v.major, v.minor, v.revision, v.note) == v,
               "getVersion of the parts differs");
}

} // namespace

int fuzz_version(const uint8_t *data, size_t size) {
    fuzz_quiet();
    const auto *bytes = reinterpret_cast<const char *>(data);
    const void *lf = std::memchr(bytes, '\n', size);
    const size_t firstSize = lf ? size_t(static_cast<const char *>(lf) - bytes) : size;
    const QString a = QString::fromUtf8(bytes, int(firstSize));
    QString b;
    if (firstSize < size) {
        const size_t rest = size - firstSize - 1;
        b.resize(int(rest / 2));
        std::memcpy(b.data(), bytes + firstSize + 1, rest / 2 * 2);
    }

    const Version va(a), vb(b);
    checkOne(va, a);
    checkOne(vb, b);

    const bool gt = va > vb, lt = va < vb, eq = va == vb;
    fuzz_check(int(gt) + int(lt) + int(eq) <= 1, "more than one of >, <, ==");
    const bool sameNumbers =
        va.major == vb.major && va.minor == vb.minor && va.revision == vb.revision;
    fuzz_check(gt || lt || eq || (sameNumbers && va.note != vb.note),
               "unordered versions with different numbers");
    fuzz_check((va >= vb) == (gt || eq) && (va <= vb) == (lt || eq) && (va != vb) == !eq,
               ">=, <= or != disagree with >, <, ==");
    fuzz_check(is_newer_version(a, b) == gt && is_newer_version(b, a) == lt,
               "is_newer_version disagrees with >");
    return 0;
}
