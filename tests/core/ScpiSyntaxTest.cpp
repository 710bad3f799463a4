// SPDX-License-Identifier: GPL-3.0-or-later
// SCPI's text forms: program messages, headers, parameters and number responses.
#include "QtPrinters.h"

#include "core/remote/ScpiErrorQueue.h"
#include "core/remote/ScpiSyntax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Checks the text layer of SCPI from both sides: messages split into commands, commands into
// mnemonics, suffixes and parameters, and values written back as responses. Parsers for parameters
// return 0 or a negative SCPI error number and hand the result out through a pointer. The error
// queue takes such numbers and gives them back oldest first as quoted text.
TEST(ScpiSyntax, SplitsMessagesOutsideQuotes) {
    // Empty pieces between semicolons are dropped and blanks around a piece are trimmed.
    EXPECT_EQ(scpi_split_message("FREQ:STAR 1;STOP 2;; "), (QStringList{"FREQ:STAR 1", "STOP 2"}));
    // A doubled quote inside a string stands for one quote character, so the string goes on and
    // its semicolon does not split.
    EXPECT_EQ(scpi_split_message("A 'x;y';B \"p;\"\"q\""),
              (QStringList{"A 'x;y'", "B \"p;\"\"q\""}));
    EXPECT_TRUE(scpi_split_message("  ").isEmpty());
}

TEST(ScpiSyntax, Headers) {
    ScpiCommand c;
    // The leading colon sets absolute, letters are raised to upper case, and "mark12" splits into
    // MARK and suffix 12. A suffix of -1 means that none was written.
    ASSERT_TRUE(scpi_parse_command(":calc:mark12:y? S21", &c));
    EXPECT_TRUE(c.absolute);
    EXPECT_TRUE(c.query);
    EXPECT_FALSE(c.common);
    EXPECT_EQ(c.mnemonics, (QStringList{"CALC", "MARK", "Y"}));
    EXPECT_EQ(c.suffixes, (QVector<int>{-1, 12, -1}));
    EXPECT_EQ(c.parameters, QStringList{"S21"});
    ASSERT_TRUE(scpi_parse_command("*idn?", &c));
    EXPECT_TRUE(c.common && c.query);
    EXPECT_EQ(c.mnemonics, QStringList{"IDN"});
    for (const char *bad : {"", ":", "SENS::FREQ", "FREQ:", "1FREQ", "MARK01:X", "FR-EQ", "*"})
        EXPECT_FALSE(scpi_parse_command(QString::fromLatin1(bad), &c)) << bad;
    // The capitals in the pattern are the short form. Only FREQ or the full FREQUENCY match,
    // nothing in between.
    EXPECT_TRUE(scpi_mnemonic_is("FREQ", "FREQuency"));
    EXPECT_TRUE(scpi_mnemonic_is("FREQUENCY", "FREQuency"));
    EXPECT_FALSE(scpi_mnemonic_is("FREQU", "FREQuency"));
}

TEST(ScpiSyntax, Frequencies) {
    struct Case {
        const char *text;
        int error;
        int64_t hz;
    };
    // -104 is a wrong data type, -131 an invalid suffix and -222 data out of range. 1e400 is a
    // well-formed number, so it is out of range and not a type error. 1.0000001GHz must come out
    // as exactly 1000000100.
    const Case cases[] = {
        {"1500000", 0, 1500000},
        {"1.5MHz", 0, 1500000},
        {"1.5mhz", 0, 1500000},
        {"1.5 M", 0, 1500000},
        {"1.5MA", 0, 1500000},
        {"2.4GHZ", 0, 2400000000},
        {"100k", 0, 100000},
        {"100 kHz", 0, 100000},
        {"1e6", 0, 1000000},
        {".5E3", 0, 500},
        {"1.0000001GHz", 0, 1000000100},
        {"0", 0, 0},
        {"1.4", 0, 1},
        {"-5MHz", -222, 0},
        {"+7", 0, 7},
        {"abc", -104, 0},
        {"nan", -104, 0},
        {"inf", -104, 0},
        {"1e400", -222, 0},
        {"1e16", -222, 0},
        {"5 mV", -131, 0},
        {"5THz", -131, 0},
        {"", -104, 0},
        {"1,2", -104, 0},
        {"1.0000000000000002", 0, 1},
        {"0.0", 0, 0},
        {"-inf", -104, 0},
    };
    for (const Case &k : cases) {
        int64_t hz = 0;
        EXPECT_EQ(scpi_parse_frequency(QString::fromLatin1(k.text), &hz), k.error) << k.text;
        if (k.error == 0) {
            EXPECT_EQ(hz, k.hz) << k.text;
        }
    }
}

TEST(ScpiSyntax, IntegersAndBooleans) {
    int64_t n = 0;
    EXPECT_EQ(scpi_parse_integer("1.01E2", &n), 0);
    EXPECT_EQ(n, 101);
    EXPECT_EQ(scpi_parse_integer("3 k", &n), -131);
    struct Case {
        const char *text;
        int error;
        bool value;
    };
    const Case cases[] = {{"ON", 0, true}, {"off", 0, false}, {"1", 0, true},
                          {"0", 0, false}, {"2", 0, true},    {"yes", -104, false}};
    for (const Case &k : cases) {
        // Starts as the opposite of the expected value, so a parser that returns 0 without storing
        // a result fails.
        bool b = !k.value;
        EXPECT_EQ(scpi_parse_boolean(QString::fromLatin1(k.text), &b), k.error) << k.text;
        if (k.error == 0) {
            EXPECT_EQ(b, k.value) << k.text;
        }
    }
}

TEST(ScpiSyntax, NumberResponses) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char *text;
    };
    // SCPI writes NaN as 9.91E+37 and infinity as 9.9E+37. Other values get enough digits to read
    // back as the same double, down to the last bit after 1.
    const Case cases[] = {{std::nan(""), "9.91E+37"},
                          {inf, "9.9E+37"},
                          {-inf, "-9.9E+37"},
                          {0.0, "0"},
                          {-0.0, "-0"},
                          {std::nextafter(1.0, 2.0), "1.0000000000000002"},
                          {0.1, "0.1"},
                          {-3.25e-12, "-3.25e-12"}};
    for (const Case &k : cases)
        EXPECT_EQ(scpi_number(k.value), std::string(k.text)) << k.text;
    EXPECT_EQ(scpi_quote("say \"hi\""), "\"say \"\"hi\"\"\"");
}

TEST(ScpiSyntax, ErrorQueueKeepsOrderAndOverflows) {
    ScpiErrorQueue q;
    EXPECT_EQ(q.pop(), "0,\"No error\"");
    q.push(-113);
    // The line break in the detail becomes a space and its quotes are doubled, so the entry stays
    // one quoted line.
    q.push(-222, "1 Hz to 1 THz\nand \"more\"");
    EXPECT_EQ(q.pop(), "-113,\"Undefined header\"");
    EXPECT_EQ(q.pop(), "-222,\"Data out of range; 1 Hz to 1 THz and \"\"more\"\"\"");
    // Pushes three more than fit. The oldest entries stay, and the last place is given to -350 to
    // show that errors were lost.
    for (int i = 0; i < ScpiErrorQueue::kCapacity + 3; ++i)
        q.push(-102);
    EXPECT_EQ(q.size(), ScpiErrorQueue::kCapacity);
    for (int i = 0; i < ScpiErrorQueue::kCapacity - 1; ++i)
        EXPECT_EQ(q.pop(), "-102,\"Syntax error\"");
    EXPECT_EQ(q.pop(), "-350,\"Queue overflow\"");
}
