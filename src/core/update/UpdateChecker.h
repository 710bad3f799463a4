// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/update/UpdateDocument.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QNetworkReply;

// Fetches the update document once per start() without blocking the thread it lives in: the
// answer arrives through `finished`. The whole fetch (connecting, headers, body) is bounded by
// TimeoutMs, and at most kUpdateDocumentMaxBytes of the body are read.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 3000;

    enum class Outcome {
        Found,           // `document` holds the parsed document
        HttpError,       // the server answered with an error status
        DataError,       // the answer is not a usable document
        ConnectionError, // no answer: unreachable, refused, timed out, cut off
    };
    struct Result {
        Outcome outcome = Outcome::ConnectionError;
        UpdateDocument document;
        QString details; // what went wrong, for the log
    };

    explicit UpdateChecker(QObject *parent = nullptr);
    ~UpdateChecker() override;

    // Starts fetching `url` with the given User-Agent. False, and nothing happens, while a fetch
    // is running. An address that is not http or https fails (asynchronously, like the rest).
    bool start(const QUrl &url, const QString &userAgent);
    bool isRunning() const { return running_; }

Q_SIGNALS:
    void finished(const UpdateChecker::Result &result);

private:
    void readBody();
    void timedOut();
    void conclude();
    void finish(Outcome outcome, const QString &details, const UpdateDocument &doc = {});

    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    QTimer timer_;
    QByteArray body_;
    bool running_ = false;
    bool tooLarge_ = false;
    bool timedOut_ = false;
};

Q_DECLARE_METATYPE(UpdateChecker::Result)
