// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/TraceMemories.h"

#include <cmath>

namespace {

// One list folded into its hold: point by point, the smaller (or larger) magnitude stays; a
// missing point never replaces a value. Other frequencies start the hold again.
// Points outside `change` were folded before and fold to what the hold has.
void fold(DatapointList &hold, const DatapointList &sweep, bool keepLarger,
          const SweepChange &change) {
    const size_t from = change.whole() ? 0 : change.beginIn(sweep.size());
    const size_t to = change.whole() ? sweep.size() : change.endIn(sweep.size());
    const bool sameGrid =
        hold.size() == sweep.size() &&
        std::equal(hold.begin() + long(from), hold.begin() + long(to), sweep.begin() + long(from),
                   [](const Datapoint &a, const Datapoint &b) { return a.freq == b.freq; });
    if (!sameGrid) {
        hold = sweep;
        return;
    }
    for (size_t i = from; i < to; ++i) {
        const Datapoint &p = sweep[i];
        if (!p.finite())
            continue;
        const double now = std::abs(p.z()), kept = std::abs(hold[i].z());
        if (!hold[i].finite() || (keepLarger ? now > kept : now < kept))
            hold[i] = p;
    }
}

} // namespace

TraceMemories::TraceMemories(QObject *parent)
    : QObject(parent) {}

QColor TraceMemories::colorFor(int index) {
    static const QColor colors[] = {
        QColor(0, 114, 178),  QColor(230, 120, 0), QColor(0, 158, 115),   QColor(204, 80, 167),
        QColor(86, 160, 233), QColor(213, 94, 0),  QColor(140, 140, 140), QColor(160, 130, 0),
    };
    return colors[size_t(index) % (sizeof colors / sizeof colors[0])];
}

int TraceMemories::storedCount() const {
    int n = 0;
    for (const Memory &m : memories_)
        n += m.kind == Kind::Stored;
    return n;
}

int TraceMemories::store(const QString &name, const DatapointList &s11, const DatapointList &s21) {
    if (storedCount() >= kMaxStored)
        return -1;
    Memory m;
    ++named_;
    m.name = name.trimmed().isEmpty() ? QStringLiteral("Memory %1").arg(named_ + 1)
                                      : name.trimmed().left(60);
    m.s11 = s11;
    m.s21 = s21;
    m.color = colorFor(named_ - 1);
    // Stored memories come before the hold traces.
    int at = 0;
    while (at < memories_.size() && memories_[at].kind == Kind::Stored)
        ++at;
    memories_.insert(at, m);
    Q_EMIT changed();
    return at;
}

void TraceMemories::remove(int index) {
    if (index < 0 || index >= memories_.size())
        return;
    memories_.removeAt(index);
    Q_EMIT changed();
}

void TraceMemories::setVisible(int index, bool visible) {
    if (index < 0 || index >= memories_.size() || memories_[index].visible == visible)
        return;
    memories_[index].visible = visible;
    Q_EMIT changed();
}

void TraceMemories::rename(int index, const QString &name) {
    if (index < 0 || index >= memories_.size() || name.trimmed().isEmpty())
        return;
    memories_[index].name = name.trimmed().left(60);
    Q_EMIT changed();
}

int TraceMemories::holdIndex(Kind kind) const {
    for (int i = 0; i < memories_.size(); ++i)
        if (memories_[i].kind == kind)
            return i;
    return -1;
}

bool TraceMemories::holding(Kind kind) const { return holdIndex(kind) >= 0; }

void TraceMemories::setHold(Kind kind, bool on) {
    if (kind == Kind::Stored || on == holding(kind))
        return;
    if (on) {
        Memory m;
        m.kind = kind;
        m.name = kind == Kind::MinHold ? QStringLiteral("Min hold") : QStringLiteral("Max hold");
        m.color = kind == Kind::MinHold ? QColor(0, 150, 200) : QColor(220, 60, 60);
        memories_.append(m);
    } else {
        memories_.removeAt(holdIndex(kind));
    }
    Q_EMIT changed();
}

void TraceMemories::resetHolds() {
    for (Memory &m : memories_)
        if (m.kind != Kind::Stored) {
            m.s11.clear();
            m.s21.clear();
        }
    Q_EMIT changed();
}

void TraceMemories::updateHolds(const DatapointList &s11, const DatapointList &s21,
                                const SweepChange &change) {
    bool any = false;
    for (Memory &m : memories_) {
        if (m.kind == Kind::Stored)
            continue;
        fold(m.s11, s11, m.kind == Kind::MaxHold, change);
        fold(m.s21, s21, m.kind == Kind::MaxHold, change);
        any = true;
    }
    if (any)
        Q_EMIT changed();
}
