// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/ImageFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

// Writes a small image under several names and reads it back, showing that the extension picks the
// format in either letter case, that PNG is used when there is none, and that a refused write
// leaves no file.
TEST(ImageFile, ImagesInTheFormatOfTheExtension) {
    QTemporaryDir dir;
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (const char *name : {"a.png", "a.BMP", "a.jpg", "noext"}) {
        SCOPED_TRACE(name);
        QString error;
        ASSERT_TRUE(files::write_image(dir.filePath(name), image, &error)) << error.toStdString();
        QImage back(dir.filePath(name), QString(name) == "noext" ? "png" : nullptr);
        // Only sizes are compared, since JPEG doesn't keep pixels exactly; an image that failed to
        // load has size 0 x 0.
        EXPECT_EQ(back.size(), image.size());
    }
    EXPECT_EQ(files::image_format("x.Png"), "png");
    EXPECT_EQ(files::image_format("x"), "png");
    EXPECT_TRUE(files::image_format("x.s1p").isEmpty());
    QString error;
    EXPECT_FALSE(files::write_image(dir.filePath("x.s1p"), image, &error));
    EXPECT_EQ(error, "No image format is known for the extension \"s1p\"");
    // The extension is a known one here, so the failure comes from the null image.
    EXPECT_FALSE(files::write_image(dir.filePath("null.png"), QImage(), &error));
    EXPECT_FALSE(QFile::exists(dir.filePath("x.s1p")));
    EXPECT_FALSE(QFile::exists(dir.filePath("null.png")));
}
