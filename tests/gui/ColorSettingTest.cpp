// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/ColorSetting.h"
#include "GuiTestApp.h"
#include "LogCapture.h"
#include "StoredSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

using StoredColour = StoredSettings;

TEST_F(StoredColour, ColourOfUnknownKindGivesTheDefault) {
    guiTestApp();
    // Differs from the valid colours in the table, so a result equal to it shows that the stored
    // text was rejected.
    const QColor fallback(Qt::darkGray);
    struct Case {
        QByteArray stored;
        QColor expected;
    };
    // The variant form is what QSettings writes for a QColor: type 67, then the colour's kind
    // (8 bits, 1 = RGB), alpha, red, green, blue and padding, 16 bits each.
    const Case cases[] = {
        {"C=#ff0000", QColor(255, 0, 0)},
        {"C=blue", QColor(Qt::blue)},
        {"C=not a colour", fallback},
        {"C=@Variant(\\0\\0\\0\\x43\\x1\\xff\\xff\\0\\0\\xff\\xff\\0\\0\\0\\0)", QColor(0, 255, 0)},
        {"C=@Variant(\\0\\0\\0\\x43\\x3f\\xff\\xff\\0\\0\\xff\\xff\\0\\0\\0\\0)", fallback},
        {"C=@Variant(\\0\\0\\0\\x43\\0\\xff\\xff\\0\\0\\xff\\xff\\0\\0\\0\\0)", fallback},
        {"C=@Variant(\\0\\0\\0\\x43\\xff\\xff\\xff\\0\\0\\xff\\xff\\0\\0\\0\\0)", fallback},
    };
    // The last three entries hold the same opaque green as the accepted variant and differ just in
    // the kind byte, so that byte alone causes the fallback.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        QSettings &s = write("[General]\n" + c.stored + "\n");
        LogCapture log;
        const QColor got = settings_values::color(s, QStringLiteral("C"), fallback);
        // Compares the channel values, because QColor's own equality also looks at the kind of
        // colour.
        EXPECT_EQ(got.rgba(), c.expected.rgba());
        // The log message has to appear exactly when the fallback is returned, and stay away for a
        // readable colour.
        EXPECT_EQ(log.contains(QStringLiteral("Setting C is not a colour")),
                  c.expected == fallback);
    }
}

} // namespace
