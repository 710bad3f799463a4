// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/ScreenshotWindow.h"

#include "core/log/Logging.h"
#include "gui/charts/ImageFile.h"
#include "gui/widgets/ScreenFit.h"
#include "gui/widgets/WrappedText.h"

#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QShortcut>

namespace {

// Shows a picture scaled to fit the window and lets the user pick a whole-number scale or save it.
// `pix` keeps the picture at its original size, and each redraw scales from it, so repeated
// resizing does not add up losses. Choosing a scale only resizes the window; the drawing follows
// from the window's size. Saving takes the scaled picture on show, not `pix`.
const vlog::Logger logger(QStringLiteral("Vantrel.Vantrel"));

// Entry n - 1 names scale n, so "3x size" sits at index 2; raising MaxScale needs a new name here,
// or the added entries are null.
const char *const kSizeNames[ScreenshotWindow::MaxScale] = {"Original size", "2x size", "3x size",
                                                            "4x size", "5x size"};

} // namespace

ScreenshotWindow::ScreenshotWindow(QWidget *parent)
    : QLabel(parent, Qt::Window)
    , errorPresenter([this](const QString &text, const QString &path) {
        wrapped_text::warn(this, QStringLiteral("Error"), text, {path});
    }) {
    setWindowTitle(QStringLiteral("Screenshot"));
    setAlignment(Qt::AlignCenter);
    // The label must not hold the window at the size of the picture on show.
    setMinimumSize(1, 1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);

    // Qt builds the context menu from the widget's own actions in the order they were added: the
    // sizes first, then saving.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    for (int n = 1; n <= MaxScale; ++n) {
        auto *action = new QAction(QLatin1String(kSizeNames[n - 1]), this);
        // `n` is captured by value because the slot runs long after the loop has ended.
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
    // Only the first picture sizes the window; later ones are fitted into whatever size it has by
    // then. The test must come before `pix` is replaced.
    if (pix.isNull())
        screen_fit::resize(this, image.size());
    pix = QPixmap::fromImage(image);
    showScaled();
    // The labels depend on the picture's size, so they are renewed with it: 320x240 gives "2x size
    // (640x480)".
    for (int n = 1; n <= MaxScale; ++n)
        sizeActions.at(n - 1)->setText(QStringLiteral("%1 (%2x%3)")
                                           .arg(QLatin1String(kSizeNames[n - 1]))
                                           .arg(n * pix.width())
                                           .arg(n * pix.height()));
}

void ScreenshotWindow::setScale(int n) {
    if (pix.isNull())
        return;
    // A scale larger than the screen is shown as large as the screen allows, whole.
    screen_fit::resize(this, QSize(n * pix.width(), n * pix.height()));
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
    // The picture keeps its proportions: 320x240 in an 800x480 window is drawn at 640x480. The
    // fast transformation does not blend neighbouring pixels, so enlarged screen text keeps hard
    // edges.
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
    // An empty name means the dialog was cancelled, which is not reported as an error.
    if (path.isEmpty())
        return;
    const QString error = saveScreenshotTo(path);
    if (!error.isEmpty())
        errorPresenter(error, path);
}

QString ScreenshotWindow::saveScreenshotTo(const QString &path) {
    // This is the pixmap last set by showScaled(), so the file's dimensions follow the window: a
    // 320x240 picture shown at double size is saved as 640x480.
    const QPixmap shown = pixmap(Qt::ReturnByValue);
    if (pix.isNull() || shown.isNull())
        return QStringLiteral("There is no screenshot to save.");
    QString failure;
    if (!files::write_image(path, shown.toImage(), &failure)) {
        const QString error =
            QStringLiteral("Could not save the screenshot to %1: %2").arg(path, failure);
        logger.error(error);
        return error;
    }
    logger.debug(QStringLiteral("Screenshot saved to %1").arg(path));
    return {};
}
