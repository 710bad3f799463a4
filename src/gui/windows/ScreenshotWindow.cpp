/*
 * Shows a screenshot scaled to the window and saves it as displayed. The unscaled picture stays in
 * `pix`, and each resize makes a fresh scaled copy from it for the label. Saving takes that scaled
 * copy, encodes it in memory and only then replaces the target file. Until setScreenshot has
 * received a picture, scaling and saving do nothing but report or return.
 */
#include "windows/ScreenshotWindow.h"

#include "app/Logging.h"

#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QSaveFile>
#include <QShortcut>

#include <cerrno>

namespace {

const vlog::Logger logger(QStringLiteral("Vantrel.Vantrel"));

// Entry n - 1 names scale n. Raising MaxScale without adding a name would leave null entries for
// the menu to read.
const char *const kSizeNames[ScreenshotWindow::MaxScale] = {"Original size", "2x size", "3x size",
                                                            "4x size", "5x size"};

// Replaces `path` with `bytes` as a whole or not at all. A short write may only show in a later
// write or in the flush, and QSaveFile would still commit, so both are checked first.
QString writeAtomically(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Cleared so that an error left by an earlier call is not reported as the reason for this
    // failure.
    errno = 0;
    qint64 done = 0;
    // A write may accept only part of the data: if 600 of 1000 bytes go through, the next pass
    // offers the remaining 400. Zero or a negative result ends the loop and leaves `done` short,
    // which the check below catches.
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done != bytes.size() || !file.flush()) {
        // The reason is taken before cancelWriting, which replaces the file's error text with its
        // own. The system error is preferred when there is one.
        const QString reason = errno != 0 ? qt_error_string(errno) : file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace

ScreenshotWindow::ScreenshotWindow(QWidget *parent)
    : QLabel(parent, Qt::Window)
    , errorPresenter([this](const QString &text) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), text, QMessageBox::Ok,
                        this);
        // Plain text keeps a path or message containing angle brackets from being shown as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }) {
    setWindowTitle(QStringLiteral("Screenshot"));
    setAlignment(Qt::AlignCenter);
    // The label must not hold the window at the size of the picture on show.
    setMinimumSize(1, 1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);

    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Actions are stored in order of scale, so sizeActions.at(n - 1) belongs to scale n;
    // setScreenshot relies on this when it relabels them.
    for (int n = 1; n <= MaxScale; ++n) {
        auto *action = new QAction(QLatin1String(kSizeNames[n - 1]), this);
        connect(action, &QAction::triggered, this, [this, n] { setScale(n); });
        addAction(action);
        sizeActions << action;
    }
    auto *save = new QAction(QStringLiteral("Save image"), this);
    connect(save, &QAction::triggered, this, &ScreenshotWindow::saveScreenshot);
    addAction(save);
}

void ScreenshotWindow::setScreenshot(const QImage &image) {
    if (image.isNull())
        return;
    // Only the first picture sets the window size; later ones are fitted into whatever size the
    // user has chosen. The test must come before `pix` is assigned. A null image has already
    // returned, keeping the old picture.
    if (pix.isNull())
        resize(image.size());
    pix = QPixmap::fromImage(image);
    showScaled();
    // An 800 by 600 picture gives "2x size (1600x1200)" for n = 2.
    for (int n = 1; n <= MaxScale; ++n)
        sizeActions.at(n - 1)->setText(QStringLiteral("%1 (%2x%3)")
                                           .arg(QLatin1String(kSizeNames[n - 1]))
                                           .arg(n * pix.width())
                                           .arg(n * pix.height()));
}

void ScreenshotWindow::setScale(int n) {
    if (pix.isNull())
        return;
    resize(n * pix.width(), n * pix.height());
    // A hidden window gets its resize event only when shown; show the new scale now.
    showScaled();
}

void ScreenshotWindow::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    showScaled();
}

void ScreenshotWindow::showScaled() {
    if (pix.isNull())
        return;
    // Scaling starts from `pix` each time, so repeated resizing does not add up losses. An 800 by
    // 600 picture in a 1000 by 900 window becomes 1000 by 750, and the fast mode keeps enlarged
    // pixels sharp.
    setPixmap(pix.scaled(size(), Qt::KeepAspectRatio, Qt::FastTransformation));
}

void ScreenshotWindow::saveScreenshot() {
    if (pix.isNull()) {
        logger.warning(QStringLiteral("The user got shown an empty screenshot window?"));
        return;
    }
    logger.info(QStringLiteral("Saving screenshot to file..."));
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save image"), QString(),
                                     QStringLiteral("PNG (*.png);;All files (*.*)"));
    if (path.isEmpty())
        return;
    const QString error = saveScreenshotTo(path);
    if (!error.isEmpty())
        errorPresenter(error);
}

// Returns an empty text on success and the message to display otherwise. The file gets the size on
// show, so a picture enlarged to 2x is saved enlarged.
QString ScreenshotWindow::saveScreenshotTo(const QString &path) {
    const QPixmap shown = pixmap(Qt::ReturnByValue);
    if (pix.isNull() || shown.isNull())
        return QStringLiteral("There is no screenshot to save.");
    // The suffix selects the format: "shot.JPG" gives "jpg", and a name without a suffix is
    // written as PNG under the name as given.
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty())
        format = "png";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Encoding goes to memory first, so an unsupported format fails here before the existing file
    // is touched.
    if (!writer.write(shown.toImage())) {
        const QString error = QStringLiteral("Could not save the screenshot to %1: %2")
                                  .arg(path, writer.errorString());
        logger.error(error);
        return error;
    }
    const QString failure = writeAtomically(path, bytes);
    if (!failure.isEmpty()) {
        const QString error =
            QStringLiteral("Could not save the screenshot to %1: %2").arg(path, failure);
        logger.error(error);
        return error;
    }
    logger.debug(QStringLiteral("Screenshot saved to %1").arg(path));
    return {};
}
