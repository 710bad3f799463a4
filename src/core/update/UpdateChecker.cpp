// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/update/UpdateChecker.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
// With three redirects allowed, a fourth makes Qt fail the reply, which conclude reports as a
// ConnectionError.
constexpr int kMaxRedirects = 3;
}

UpdateChecker::UpdateChecker(QObject *parent)
    : QObject(parent) {
    // Lets finished carry a Result over a queued connection, as to a receiver in another thread.
    qRegisterMetaType<UpdateChecker::Result>();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &UpdateChecker::timedOut);
}

// Disconnecting comes first because abort emits the reply's finished at once, which would
// otherwise run conclude on an object being destroyed.
UpdateChecker::~UpdateChecker() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

// False means only that a request is still running; a bad address returns true and its failure
// arrives through finished.
bool UpdateChecker::start(const QUrl &url, const QString &userAgent) {
    if (running_)
        return false;
    running_ = true;
    body_.clear();
    tooLarge_ = false;
    timedOut_ = false;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        const QString details =
            QStringLiteral("not an http or https address: '%1'").arg(url.toDisplayString());
        // Queued so that finished comes after start has returned; running_ stays set until then,
        // so a second start is refused.
        QMetaObject::invokeMethod(
            this, [this, details] { finish(Outcome::ConnectionError, details); },
            Qt::QueuedConnection);
        return true;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    // Redirects are followed a few times, never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = network_.get(request);
    reply_ = reply;
    // Qt stops taking bytes off the socket once this much waits to be read.
    reply->setReadBufferSize(kUpdateDocumentMaxBytes + 1);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        bool ok = false;
        const qint64 length =
            reply_ ? reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok) : 0;
        // A declared length over the limit ends the request before the body is read; without that
        // header ok stays false and readBody does the counting.
        if (ok && length > kUpdateDocumentMaxBytes) {
            tooLarge_ = true;
            reply_->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, &UpdateChecker::readBody);
    connect(reply, &QNetworkReply::finished, this, &UpdateChecker::conclude);
    // Started once per request and not restarted by arriving data, so it limits the whole
    // exchange, redirects included.
    timer_.start(TimeoutMs);
    return true;
}

void UpdateChecker::readBody() {
    if (!reply_ || tooLarge_)
        return;
    // Asks for at most one byte over the limit, which tells a body of exactly the limit from a
    // larger one; a full body_ still asks for 1 byte.
    body_.append(reply_->read(kUpdateDocumentMaxBytes + 1 - body_.size()));
    if (body_.size() > kUpdateDocumentMaxBytes) {
        tooLarge_ = true;
        reply_->abort(); // emits finished, which concludes
    }
}

void UpdateChecker::timedOut() {
    if (!reply_)
        return;
    // Set before abort, which runs conclude before it returns.
    timedOut_ = true;
    reply_->abort();
}

// Normal ends, timeouts and oversized answers all finish here. An aborted reply also carries a
// network error, so timedOut_ and tooLarge_ are tested before reply->error() to keep the real
// cause.
void UpdateChecker::conclude() {
    QNetworkReply *reply = reply_;
    if (!reply || !running_)
        return;
    timer_.stop();
    reply->disconnect(this);
    // The reply may be emitting the signal that led here, so it is deleted later from the event
    // loop.
    reply->deleteLater();
    reply_ = nullptr;
    // Takes bytes readBody has not yet read; an aborted reply is already closed.
    if (!tooLarge_ && reply->isOpen()) {
        body_.append(reply->read(kUpdateDocumentMaxBytes + 1 - body_.size()));
        tooLarge_ = body_.size() > kUpdateDocumentMaxBytes;
    }

    if (timedOut_) {
        finish(Outcome::ConnectionError, QStringLiteral("no complete answer from %1 within %2 s")
                                             .arg(reply->url().toDisplayString())
                                             .arg(TimeoutMs / 1000));
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt also sets an error for these statuses, so a 404 must be caught here to become HttpError
    // rather than ConnectionError.
    if (status.isValid() && status.toInt() >= 400) {
        finish(Outcome::HttpError,
               QStringLiteral("HTTP %1 %2 from %3")
                   .arg(status.toInt())
                   .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                        reply->url().toDisplayString()));
        return;
    }
    if (tooLarge_) {
        finish(Outcome::DataError,
               QStringLiteral("the answer is larger than %1 bytes").arg(kUpdateDocumentMaxBytes));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        finish(Outcome::ConnectionError, reply->errorString());
        return;
    }
    UpdateDocument doc;
    QString why;
    switch (parse_update_document(body_, &doc, &why)) {
    case UpdateDocumentStatus::Ok:
        finish(Outcome::Found, QString(), doc);
        return;
    case UpdateDocumentStatus::NotJson:
    case UpdateDocumentStatus::BadContent:
        finish(Outcome::DataError, why);
        return;
    }
}

void UpdateChecker::finish(Outcome outcome, const QString &details, const UpdateDocument &doc) {
    // State is reset before the signal, so a directly connected slot may call start again.
    running_ = false;
    body_.clear();
    Result result;
    result.outcome = outcome;
    result.details = details;
    result.document = doc;
    Q_EMIT finished(result);
}
