// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweep/SweepStore.h"

#include <QDateTime>

#include <algorithm>

QString SweepStore::sweepSource() const {
    std::lock_guard<std::mutex> lock(textLock_);
    return sweepSource_;
}

void SweepStore::setSweepSource(const QString &source) {
    std::lock_guard<std::mutex> lock(textLock_);
    sweepSource_ = source;
}

QString SweepStore::sweepTitle() const {
    std::lock_guard<std::mutex> lock(textLock_);
    return sweepTitle_;
}

void SweepStore::setSweepTitle(const QString &title) {
    std::lock_guard<std::mutex> lock(textLock_);
    sweepTitle_ = title;
}

void SweepStore::saveData(const DatapointList &s11, const DatapointList &s21,
                          const QString &source) {
    // Copied before the lock: when memory runs out the data held stays whole.
    saveData(DatapointList(s11), DatapointList(s21), source);
}

void SweepStore::saveData(DatapointList &&s11, DatapointList &&s21, const QString &source) {
    DatapointList copy11 = std::move(s11), copy21 = std::move(s21);
    const bool sameSource = !source.isEmpty() && source == sweepSource();
    {
        std::lock_guard<std::mutex> lock(dataLock);
        data.swap(copy11);
        data21.swap(copy21);
        sweepOwned_ = false;
        if (!sameSource)
            ++dataGeneration_;
    }
    stampSource(source);
}

void SweepStore::saveSweep(const DatapointList &s11, const DatapointList &s21) {
    {
        std::lock_guard<std::mutex> lock(dataLock);
        data = s11;
        data21 = s21;
        sweepOwned_ = true;
        ++dataGeneration_;
    }
    stampSource({});
}

bool SweepStore::appendSweepData(bool first, const DatapointList &s11, const DatapointList &s21) {
    {
        std::lock_guard<std::mutex> lock(dataLock);
        if (first) {
            data = s11;
            data21 = s21;
            sweepOwned_ = true;
            ++dataGeneration_;
        } else {
            if (!sweepOwned_)
                return false;
            data.insert(data.end(), s11.begin(), s11.end());
            data21.insert(data21.end(), s21.begin(), s21.end());
        }
    }
    stampSource({});
    return true;
}

bool SweepStore::updateSweepData(size_t offset, const DatapointList &s11,
                                 const DatapointList &s21) {
    {
        std::lock_guard<std::mutex> lock(dataLock);
        if (!sweepOwned_ || offset + s11.size() > data.size() ||
            offset + s21.size() > data21.size())
            return false;
        std::copy(s11.begin(), s11.end(), data.begin() + long(offset));
        std::copy(s21.begin(), s21.end(), data21.begin() + long(offset));
    }
    stampSource({});
    return true;
}

void SweepStore::stampSource(const QString &source) {
    if (!source.isEmpty()) {
        setSweepSource(source);
        return;
    }
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString title = sweepTitle();
    setSweepSource(title.isEmpty() ? stamp : title + QLatin1Char(' ') + stamp);
}
