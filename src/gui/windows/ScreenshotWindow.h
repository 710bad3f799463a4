// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QList>
#include <QPixmap>

#include <functional>

class QAction;
class QImage;

// The analyser's screen in a window of its own: scaled to the window (aspect ratio kept, always
// from the captured picture), resizable to whole multiples of the picture, saved as shown.
class ScreenshotWindow : public QLabel {
    Q_OBJECT
public:
    static constexpr int MaxScale = 5;

    explicit ScreenshotWindow(QWidget *parent = nullptr);

    // The captured picture at its own size; null until the first capture.
    QPixmap pix;
    // The five size entries of the context menu, 1x to 5x.
    QList<QAction *> sizeActions;
    // Shows why a save to `path` failed (the path kept whole); a modal box unless a test
    // replaces it.
    std::function<void(const QString &text, const QString &path)> errorPresenter;

    void setScreenshot(const QImage &image);
    void setScale(int n);
    // Asks for a file name and saves the picture as shown.
    void saveScreenshot();
    // Writes the picture as shown to `path` in the format of its extension (PNG without one);
    // the error text, or empty on success. An existing file is replaced only by a whole picture.
    QString saveScreenshotTo(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showScaled();
};
