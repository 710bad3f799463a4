// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestApp.h"
#include "QtPrinters.h"

#include "core/app/Summary.h"
#include "core/rf/Formatting.h"
#include "gui/markers/Marker.h"
#include "gui/markers/MarkerSettingsWindow.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// Tests a marker without a main window: which sweep point it takes for its frequency, how the
// arrow keys step, how fields fill its two forms and how values are written. In the first two
// tests findLocation sets the location and the neighbouring frequencies, and the arrow keys then
// step to those neighbours. The readout tests go round that search by setting the location by
// hand, calling updateLabels and reading the texts back by key. guiTestApp() has to run before the
// first marker is made, as Qt widgets need an application object.
DatapointList pointsAt(std::initializer_list<int64_t> freqs) {
    DatapointList list;
    for (int64_t f : freqs)
        list.emplace_back(f, 0.5, 0.0);
    return list;
}

TEST(Marker, FindLocation) {
    guiTestApp();
    // A location of -1 means that no point is near enough, and a neighbour of -1 that there is
    // none on that side.
    struct Case {
        const char *name;
        DatapointList points;
        QString frequency;
        int location;
        int64_t previous, next;
    };
    // Outside the sweep a marker still snaps within half a step of the end point. With steps of
    // 100 the reach above 300 ends near 350, so 349 takes index 2 and 351 finds nothing. A single
    // point has no step, so only its exact frequency matches.
    const Case cases[] = {
        {"nearest", pointsAt({123000000, 123500000, 124000000}), "123456000", 1, 123000000,
         124000000},
        {"midway snaps up", pointsAt({100, 200}), "150", 1, 100, -1},
        {"first point", pointsAt({100, 200, 300}), "100", 0, -1, 200},
        {"last point", pointsAt({100, 200, 300}), "300", 2, 200, -1},
        {"under half a step above", pointsAt({100, 200, 300}), "349", 2, 200, -1},
        {"more than half a step above", pointsAt({100, 200, 300}), "351", -1, -1, -1},
        {"more than half a step below", pointsAt({100, 200, 300}), "49", -1, -1, -1},
        {"equal frequencies: last wins", pointsAt({100, 200, 200, 300}), "200", 2, 200, 300},
        {"not a frequency", pointsAt({100, 200}), "abc", -1, -1, -1},
        {"empty list", {}, "100", -1, -1, -1},
        {"one point, on it", pointsAt({100}), "100", 0, -1, -1},
        {"one point, off it", pointsAt({100}), "101", -1, -1, -1},
        // Doubling these for the half-step test must not overflow.
        {"near the int64 limit", pointsAt({100, 200}), "9e18", -1, -1, -1},
        {"at the int64 limit", pointsAt({100, 200}), "9223372036854775807", -1, -1, -1},
        {"sweep near the limit", pointsAt({9000000000000000000, 9200000000000000000}), "9.1e18", 1,
         9000000000000000000, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh marker for each case keeps the neighbours of the previous one from passing as a
        // result.
        Marker m("Marker 1", Qt::red);
        m.setFrequency(c.frequency);
        m.findLocation(c.points);
        EXPECT_EQ(m.location, c.location);
        EXPECT_EQ(m.frequencyInput->previousFrequency, c.previous);
        EXPECT_EQ(m.frequencyInput->nextFrequency, c.next);
    }
}

TEST(Marker, ArrowKeysStepToNeighbours) {
    guiTestApp();
    Marker m("Marker 1", Qt::red, "200");
    int updates = 0;
    // Counts signals, so a key press that moves nothing must also stay silent.
    QObject::connect(&m, &Marker::updated, [&updates] { ++updates; });
    const DatapointList points = pointsAt({100, 200, 300});
    m.findLocation(points);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(m.frequencyInput, &up);
    EXPECT_EQ(m.frequency, 300);
    EXPECT_EQ(updates, 1);
    // The search runs again from 300. As the last point it has no upper neighbour, which the
    // second key press depends on.
    m.findLocation(points);
    QApplication::sendEvent(m.frequencyInput, &up); // no neighbour above: nothing moves
    EXPECT_EQ(m.frequency, 300);
    EXPECT_EQ(updates, 1);
}

TEST(Marker, FormSplitsSelection) {
    guiTestApp();
    struct Case {
        QStringList keys;
        int left, right;
    };
    // Up to three keys stay on the left; from four on, the left form takes half, rounded up, so
    // five make 3 and 2. An unknown key keeps its place in the count but gets no row: four keys
    // split 2 and 2, and the left then shows 1.
    const Case cases[] = {
        {{"actualfreq", "vswr", "impedance"}, 3, 0},
        {{"actualfreq", "vswr", "impedance", "returnloss"}, 2, 2},
        {{"actualfreq", "vswr", "impedance", "returnloss", "s11q"}, 3, 2},
        {{"actualfreq", "nosuchkey", "impedance", "returnloss"}, 1, 2},
    };
    // One marker serves all cases, so each new selection must also clear the rows of the one
    // before.
    Marker m("Marker 1", Qt::red);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys.join(',').toStdString());
        m.setFieldSelection(c.keys);
        const QList<QFormLayout *> forms = m.getGroupBox()->findChildren<QFormLayout *>();
        ASSERT_EQ(forms.size(), 2);
        EXPECT_EQ(forms[0]->rowCount(), c.left);
        EXPECT_EQ(forms[1]->rowCount(), c.right);
    }
}

TEST(Marker, ColourAndCancelledDialog) {
    guiTestApp();
    Marker m("Marker 1", QColor(255, 0, 0));
    // A cancelled colour dialog returns an invalid colour, which must leave the old one in place.
    m.setColor(QColor());
    EXPECT_EQ(m.color, QColor(255, 0, 0));
    m.setColor(QColor(0, 0, 255, 128));
    // The colour is written as alpha, red, green, blue: alpha 128 is 80 in hex, followed by 00, 00
    // and ff.
    EXPECT_TRUE(m.getGroupBox()->styleSheet().contains("#800000ff"));
    m.setColoredText(false);
    EXPECT_FALSE(m.getGroupBox()->styleSheet().contains("#"));
}

} // namespace

namespace {
// Readouts at the middle of three points whose middle S11 and S21 are as given.
std::map<QString, QString> readouts(Datapoint s11, Datapoint s21) {
    guiTestApp();
    Marker m(QStringLiteral("Marker 1"), Qt::red);
    const DatapointList a = {{1000000, 0.5, 0}, s11, {3000000, 0.5, 0}};
    const DatapointList b = {{1000000, 0.5, 0}, s21, {3000000, 0.5, 0}};
    // Set directly, so the readouts do not depend on the search by frequency.
    m.location = 1;
    m.updateLabels(a, b);
    std::map<QString, QString> out;
    // Collects the text of each known field. Looking up a misspelt key with [] gives an empty
    // text, which fails a comparison with "-".
    for (const QString &key : Marker::fieldKeys())
        out[key] = m.fieldText(key);
    return out;
}
} // namespace

// A missing point reads "-" everywhere but its frequency; an exact zero is "-inf dB"; |S11|
// at or above unity is an infinite VSWR.
TEST(Marker, EdgeValueReadouts) {
    auto r = readouts({2000000, NAN, 0.0}, {2000000, 0.0, 0.0});
    EXPECT_EQ(r["actualfreq"], format_frequency(2000000));
    for (const char *key :
         {"impedance", "admittance", "s11polar", "serr", "serl", "serc", "serlc", "parr", "parc",
          "parl", "parlc", "returnloss", "vswr", "s11q", "s11phase"})
        EXPECT_EQ(r[key], "-") << key;
    EXPECT_EQ(r["s21gain"], "-inf dB");

    // A perfect match reads as the S11 summary writes it.
    r = readouts({2000000, 0.0, 0.0}, {2000000, 0.5, 0.0});
    EXPECT_EQ(r["returnloss"], "-inf dB");
    EXPECT_EQ(r["returnloss"], s11_summary({{2000000, 0.0, 0.0}}).minReturnLoss);

    // Just above unity the formula (1 + |S11|) / (1 - |S11|) turns negative, here about -2e7, so
    // the readout has to be "inf" instead. The infinite S21 counts as missing and blanks all three
    // S21 readouts.
    r = readouts({2000000, 1 + 1e-7, 0.0}, {2000000, 0.0, INFINITY});
    EXPECT_EQ(r["vswr"], "inf");
    EXPECT_EQ(r["s21gain"], "-");
    EXPECT_EQ(r["s21phase"], "-");
    EXPECT_EQ(r["s21groupdelay"], "-");
}

// An exact 50 ohm match: zero parts read without prefix or sign, infinite ones as "\u221e"
// like every other infinite readout but dB and VSWR, which write "inf" as the CSV export does.
TEST(Marker, ExactMatchReadouts) {
    const auto r = readouts({2000000, 0.0, 0.0}, {2000000, 0.5, 0.0});
    // S11 = 0 gives 50 ohm with zero reactance X. In series, L is X / w = 0 and C is 1 / (w|X|),
    // so infinite; in parallel the reactance is infinite, which makes L infinite and C zero. Zero
    // reactance counts as inductive, so the combined readouts use henries.
    const std::map<QString, QString> expected = {
        {"impedance", "50 +j0 \u2126"},
        {"admittance", "50 +j\u221e \u2126"},
        {"serr", "50 \u2126"},
        {"serl", "0 H"},
        {"serc", "\u221e F"},
        {"serlc", "0 H"},
        {"parr", "50 \u2126"},
        {"parc", "0 F"},
        {"parl", "\u221e H"},
        {"parlc", "\u221e H"},
        {"returnloss", "-inf dB"},
        {"vswr", "1.000"},
        {"s11q", "0"},
        {"s11phase", "0.00\u00b0"},
    };
    for (const auto &[key, text] : expected)
        EXPECT_EQ(r.at(key), text) << key.toStdString();
    // No other readout spells infinity "inf", and none writes a prefix on a zero.
    for (const auto &[key, text] : r) {
        if (key != QLatin1String("returnloss")) {
            EXPECT_FALSE(text.contains(QLatin1String("inf"))) << key.toStdString();
        }
        // Matches a lone zero followed directly by a letter and a space, such as "0p H". In "10p
        // H" the zero follows a digit, so that passes.
        EXPECT_FALSE(
            text.contains(QRegularExpression(QStringLiteral("(^|[^0-9.])0[a-zA-Z\u00b5] "))))
            << key.toStdString() << ": " << text.toStdString();
    }
}

// Readouts say what they are: a lossless point's resistance is 0, not missing; the series and
// parallel L and C show the one the reactance's sign gives (the other reads "-"); the readout of
// the parallel equivalent is labelled as the impedance it is.
TEST(Marker, ReadoutsSayWhatTheyAre) {
    struct Case {
        const char *name;
        Datapoint s11;
        bool capacitive;
    };
    // The reactance has the sign of the imaginary part of S11. The lossless points lie on the unit
    // circle, as 0.6 and 0.8 do with 0.36 + 0.64 = 1, where the resistance is zero.
    const Case cases[] = {
        {"capacitive", {2000000, 0.2, -0.5}, true},
        {"inductive", {2000000, 0.2, 0.5}, false},
        {"lossless, capacitive", {2000000, 0.0, -1.0}, true},
        {"lossless, inductive", {2000000, 0.6, 0.8}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = readouts(c.s11, {2000000, 0.5, 0.0});
        EXPECT_FALSE(r["impedance"].startsWith("- ")) << r["impedance"].toStdString();
        for (const char *side : {"ser", "par"}) {
            const QString l = QLatin1String(side) + 'l', cap = QLatin1String(side) + 'c';
            // The element that does not apply keeps its unit after the dash, and the combined "lc"
            // readout must repeat the other one.
            EXPECT_EQ(r[c.capacitive ? l : cap], c.capacitive ? "- H" : "- F")
                << side << ": " << r[l].toStdString() << " / " << r[cap].toStdString();
            const QString shown = r[c.capacitive ? cap : l];
            EXPECT_FALSE(shown.startsWith('-')) << shown.toStdString();
            EXPECT_EQ(r[QLatin1String(side) + "lc"], shown);
        }
    }
    EXPECT_EQ(format_complex_imp({0.0, -79.5}), "0 -j79.5 \u2126");

    guiTestApp();
    Marker m(QStringLiteral("Marker 1"), Qt::red);
    EXPECT_EQ(m.fieldCaption(QStringLiteral("admittance")), "Parallel R||X:");
    bool listed = false;
    // The settings list has the same caption without the colon, so both places must change
    // together.
    for (const MarkerSettingsWindow::FieldEntry &entry : MarkerSettingsWindow::fieldList())
        if (entry.key == QLatin1String("admittance"))
            listed = entry.text == QLatin1String("Parallel R||X");
    EXPECT_TRUE(listed);
}
