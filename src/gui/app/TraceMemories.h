// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"
#include "core/sweep/SweepChange.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

// Trace memories: sweeps kept by "Store" under a name, each with a colour and a visibility
// box, drawn beside the live sweep on the charts; and the min-hold and max-hold traces, which
// every sweep updates point by point (by magnitude) until they are reset or the frequencies
// change. The reference sweep is listed in front of them as memory 1 by the window.
class TraceMemories : public QObject {
    Q_OBJECT
public:
    enum class Kind { Stored, MinHold, MaxHold };
    struct Memory {
        QString name;
        DatapointList s11, s21;
        QColor color;
        bool visible = true;
        Kind kind = Kind::Stored;
    };
    static constexpr int kMaxStored = 16;

    explicit TraceMemories(QObject *parent = nullptr);

    const QList<Memory> &memories() const { return memories_; }
    int storedCount() const;
    // Keeps a copy under `name` (a default name when empty); -1 when kMaxStored are kept.
    int store(const QString &name, const DatapointList &s11, const DatapointList &s21);
    void remove(int index);
    void setVisible(int index, bool visible);
    void rename(int index, const QString &name);

    // Turns the hold traces on or off (off removes them).
    void setHold(Kind kind, bool on);
    bool holding(Kind kind) const;
    // Starts the hold traces again from the next sweep.
    void resetHolds();
    // Folds a sweep into the hold traces; only `change` differs from the sweep folded last.
    void updateHolds(const DatapointList &s11, const DatapointList &s21,
                     const SweepChange &change = SweepChange::all());

    // The colour the next stored memory gets: distinct colours that read on white and black.
    static QColor colorFor(int index);

Q_SIGNALS:
    void changed();

private:
    int holdIndex(Kind kind) const;
    QList<Memory> memories_;
    int named_ = 0; // memories stored so far, for default names
};
