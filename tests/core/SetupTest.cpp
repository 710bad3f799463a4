// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up document: a round trip keeps every field, and damaged, foreign or newer files
// load what they can and say what they did not.
#include "core/app/Setup.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds one well-filled set-up and sends it through JSON text and through files, then feeds the
// reader documents that are damaged or only partly usable. A read reports at two levels: an error
// means the document was refused as a whole, while notes name what was skipped when the rest still
// loaded. Fields are optional, so a test can tell a field that was not loaded from one that holds
// a default.
Setup sample() {
    Setup s;
    s.start = "1MHz";
    s.stop = "30MHz";
    s.segments = "3";
    s.pointsPerSegment = 101;
    s.logSweep = true;
    s.averaging = true;
    s.averages = "5";
    s.discard = "2";
    s.port = "/dev/ttyACM0";
    SetupMarker a;
    a.frequencyHz = 14200000;
    a.search.tracking = MarkerTracking::Max;
    a.search.chart = "S21 Gain";
    SetupMarker b;
    b.frequencyHz = 15000000;
    b.deltaTo = 1;
    b.search.tracking = MarkerTracking::Target;
    b.search.targetLevel = -6.5;
    b.search.fromHz = 1000000;
    b.search.toHz = 2000000;
    s.markers = std::vector<SetupMarker>{a, b};
    s.charts = QStringList{"S11 Smith Chart", "S21 Gain", "None", "S11 VSWR", "TDR", "None"};
    s.memoriesVisible = std::vector<bool>{true, false};
    // The limits come from the same CSV form that the "bad limits" case embeds in JSON. The upper
    // column is empty here, so the round trip checks the lower bound, -3.
    s.limits = parse_limits("chart,start_hz,stop_hz,lower,upper\nS21 Gain,1,2,-3,\n").segments;
    s.calibrationFile = "/tmp/bench.cal";
    return s;
}

TEST(SetupFile, RoundTripKeepsEveryField) {
    const SetupRead r = setup_from_json(setup_to_json(sample()));
    // This must stop the test on failure, because the checks below dereference optionals that a
    // refused document could leave empty.
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_TRUE(r.notes.isEmpty()) << r.notes.join(' ').toStdString();
    // The leading :: is needed: inside a TEST body the plain name finds the member Setup() that
    // googletest declares in testing::Test to catch a misspelt SetUp().
    const ::Setup &s = r.setup;
    EXPECT_EQ(*s.start, "1MHz");
    EXPECT_EQ(*s.stop, "30MHz");
    EXPECT_EQ(*s.segments, "3");
    EXPECT_EQ(*s.pointsPerSegment, 101);
    EXPECT_TRUE(*s.logSweep);
    EXPECT_TRUE(*s.averaging);
    EXPECT_EQ(*s.averages, "5");
    EXPECT_EQ(*s.discard, "2");
    EXPECT_EQ(*s.port, "/dev/ttyACM0");
    ASSERT_EQ(s.markers->size(), 2u);
    EXPECT_EQ((*s.markers)[0].frequencyHz, 14200000);
    EXPECT_EQ((*s.markers)[0].search.tracking, MarkerTracking::Max);
    EXPECT_EQ((*s.markers)[0].search.chart, "S21 Gain");
    EXPECT_EQ((*s.markers)[1].deltaTo, 1);
    EXPECT_EQ((*s.markers)[1].search.targetLevel, -6.5);
    EXPECT_EQ((*s.markers)[1].search.fromHz, 1000000);
    EXPECT_EQ((*s.markers)[1].search.toHz, 2000000);
    EXPECT_EQ(s.charts->at(4), "TDR");
    EXPECT_EQ(*s.memoriesVisible, (std::vector<bool>{true, false}));
    ASSERT_EQ(s.limits->size(), 1u);
    EXPECT_EQ(*s.limits->front().lower, -3.0);
    EXPECT_EQ(*s.calibrationFile, "/tmp/bench.cal");
}

TEST(SetupFile, DamagedForeignAndNewerFiles) {
    struct Case {
        const char *name;
        QByteArray text;
        QString error; // start of the error; empty: read
        QString note;  // start of a note expected
        bool hasStart;
    };
    const std::vector<Case> cases = {
        {"cut short", setup_to_json(sample()).left(40), "Not a set-up file: ", "", false},
        {"not json", "\x00\xff garbage", "Not a set-up file: ", "", false},
        {"an array", "[1, 2]", "Not a set-up file: no JSON object.", "", false},
        {"another format", R"({"format": "other", "start": "1M"})", "Not a set-up file: \"format\"",
         "", false},
        {"newer version", R"({"format": "vantrel-setup", "version": 7, "start": "1M", "x": 1})", "",
         "The file was written by a newer version (set-up version 7)", true},
        {"wrong types",
         R"({"format": "vantrel-setup", "version": 1, "start": "1M", "log_sweep": "yes",
             "points_per_segment": 1e300, "charts": ["a"], "markers": [{"frequency_hz": -5}]})",
         "", "\"points_per_segment\" was not loaded: not a whole number from 2", true},
        {"bad limits",
         R"({"format": "vantrel-setup", "version": 1, "start": "1M",
             "limits": "chart,start_hz,stop_hz,lower,upper\nS21 Gain,9,5,-3,\n"})",
         "", "\"limits\" was not loaded: limit lines, Line 2: the segment is reversed", true},
    };
    for (const Case &c : cases) {
        const SetupRead r = setup_from_json(c.text);
        // An empty expected error needs its own branch, because startsWith("") is true for every
        // text and would let any error pass.
        if (c.error.isEmpty())
            EXPECT_TRUE(r.error.isEmpty()) << c.name << ": " << r.error.toStdString();
        else
            EXPECT_TRUE(r.error.startsWith(c.error)) << c.name << ": " << r.error.toStdString();
        // Only the first note is compared, so the order of notes matters: "wrong types" expects
        // the one on points_per_segment first, although log_sweep stands earlier in its text.
        if (!c.note.isEmpty()) {
            ASSERT_FALSE(r.notes.isEmpty()) << c.name;
            EXPECT_TRUE(r.notes.first().startsWith(c.note))
                << c.name << ": " << r.notes.join(" | ").toStdString();
        }
        EXPECT_EQ(r.setup.start.has_value(), c.hasStart) << c.name;
    }
    // The index picks the "wrong types" case, so a case inserted before it shifts the number. The
    // four notes match its four bad fields: log_sweep, points_per_segment, charts and markers. One
    // marker at -5 Hz leaves the whole marker list unset.
    const SetupRead wrong = setup_from_json(cases[5].text);
    EXPECT_EQ(wrong.notes.size(), 4) << wrong.notes.join(" | ").toStdString();
    EXPECT_FALSE(wrong.setup.markers);
    EXPECT_FALSE(wrong.setup.pointsPerSegment);
}

TEST(SetupFile, FilesAreWrittenWholeAndReadBounded) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.vsetup");
    EXPECT_EQ(write_setup_file(path, sample()), QString());
    EXPECT_EQ(*read_setup_file(path).setup.stop, "30MHz");
    EXPECT_FALSE(read_setup_file(dir.filePath("missing.vsetup")).error.isEmpty());
    // The writer returns its error as text, empty on success. It does not create missing folders,
    // so this path has to give a message.
    EXPECT_FALSE(write_setup_file(dir.filePath("no/such/folder/x.vsetup"), sample()).isEmpty());
    QFile big(dir.filePath("big.vsetup"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Nine MiB of spaces is over the reader's size limit. The error has to speak of the size, not
    // of the JSON that the spaces fail to form.
    big.write(QByteArray(9 * 1024 * 1024, ' '));
    // Closing flushes the buffered bytes, so the reader sees the file at its full size.
    big.close();
    EXPECT_TRUE(read_setup_file(big.fileName()).error.startsWith("Not a set-up file: larger"));
}

} // namespace
