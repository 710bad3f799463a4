// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration standards' parameters in the units a person types them in.
#include "QtPrinters.h"

#include "core/calibration/StandardUnits.h"

#include <gtest/gtest.h>

#include <cmath>

// Checks how calibration standards travel from typed text to the SI values in Calibration.
// standard_field_value turns text into a number, standard_value_si scales it by the parameter's
// power of ten, and set_standard_model stores a whole model and chooses between it and the ideal
// standard. The table of parameters is compared entry by entry, found through the Calibration
// member each one fills. Results are compared as exact doubles, so the way of scaling is part of
// what is tested.
TEST(StandardUnits, EveryParameterConvertsByDividingByItsPowerOfTen) {
    const struct Case {
        const char *key;
        const char *label;
        const char *defaultText;
        double typed;
        double si;
        double Calibration::*target;
    } cases[] = {
        {"ShortL0", "L0 (H(e-12))", "0", 3.3, 3.3 / 1e12, &Calibration::shortL0},
        {"ShortL1", "L1 (H(e-24))", "0", -7.1, -7.1 / 1e24, &Calibration::shortL1},
        {"ShortL2", "L2 (H(e-33))", "0", 2.5, 2.5 / 1e33, &Calibration::shortL2},
        {"ShortL3", "L3 (H(e-42))", "0", 0.3, 0.3 / 1e42, &Calibration::shortL3},
        {"ShortDelay", "Offset Delay (ps)", "0", 31.5, 31.5 / 1e12, &Calibration::shortLength},
        {"OpenC0", "C0 (F(e-15))", "50", 50, 50 / 1e15, &Calibration::openC0},
        {"OpenC1", "C1 (F(e-27))", "0", 0.7, 0.7 / 1e27, &Calibration::openC1},
        {"OpenC2", "C2 (F(e-36))", "0", -1.3, -1.3 / 1e36, &Calibration::openC2},
        {"OpenC3", "C3 (F(e-45))", "0", 0.1, 0.1 / 1e45, &Calibration::openC3},
        {"OpenDelay", "Offset Delay (ps)", "0", 29.3, 29.3 / 1e12, &Calibration::openLength},
        {"LoadR", "Resistance (\u2126)", "50", 49.9, 49.9, &Calibration::loadR},
        {"LoadL", "Inductance (H(e-12))", "0", 0.3, 0.3 / 1e12, &Calibration::loadL},
        {"LoadDelay", "Offset Delay (ps)", "0", 3, 3 / 1e12, &Calibration::loadLength},
        {"ThroughDelay", "Offset Delay (ps)", "0", 0.3, 0.3 / 1e12, &Calibration::throughLength},
    };
    int count = 0;
    for (const StandardModel &model : standard_models())
        count += int(model.parameters.size());
    // The loop below only visits parameters listed in the cases, so this count is what catches a
    // parameter added to a model without a case here.
    EXPECT_EQ(count, int(std::size(cases)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const StandardParameter *p = standard_parameter(c.target);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->key, c.key);
        EXPECT_EQ(QString::fromUtf8(p->label), QString::fromUtf8(c.label));
        EXPECT_STREQ(p->defaultText, c.defaultText);
        // Bit for bit: x * 1e-12 and x / 1e12 can be different doubles (x = 11).
        EXPECT_EQ(standard_value_si(*p, c.typed), c.si);
    }
    EXPECT_EQ(offset_delay_seconds(11), 11 / 1e12);
    EXPECT_NE(offset_delay_seconds(11), 11 * 1e-12);

    // The order is fixed because callers may index the list, as the last test here does with
    // models[0] to models[3].
    const char *const order[] = {"short", "open", "load", "through"};
    ASSERT_EQ(standard_models().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_STREQ(standard_models()[i].name, order[i]);
}

TEST(StandardUnits, FieldValues) {
    const struct Case {
        const char *text;
        bool valid;
        double value;
    } cases[] = {
        {"", true, 0},           {"  ", true, 0},     {"50", true, 50},     {" 7 ", true, 7},
        {"-2.5e3", true, -2500}, {"+4", true, 4},     {".5", true, 0.5},    {"5.", true, 5},
        {"1E-3", true, 1e-3},    {"abc", false, 0},   {"1,5", false, 0},    {"nan", false, 0},
        {"inf", false, 0},       {"-inf", false, 0},  {"1e400", false, 0},  {"1e", false, 0},
        {"+-1", false, 0},       {"--1", false, 0},   {"0x10", false, 0},   {"1 2", false, 0},
        {"+", false, 0},         {"50 pF", false, 0}, {"\u0665", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Blank text counts as 0, and spaces around a number are ignored, but the rest must be one
        // finite decimal number. So 1e400, which overflows a double, is refused like "inf", and so
        // are a comma, a unit, hexadecimal and a digit outside ASCII.
        const auto v = standard_field_value(QString::fromUtf8(c.text));
        ASSERT_EQ(v.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(*v, c.value);
        }
    }
}

TEST(StandardUnits, ModelledStandardsAndTheOpenWithoutCapacitance) {
    const auto &models = standard_models();
    Calibration cal;
    // Values are given in the order of the model's parameters: the third is L2, stored as 3 /
    // 1e33, and the last is the delay, stored as 5 / 1e12.
    EXPECT_TRUE(set_standard_model(cal, models[0], {1, 2, 3, 4, 5}));
    EXPECT_FALSE(cal.useIdealShort);
    EXPECT_EQ(cal.shortL2, 3 / 1e33);
    EXPECT_EQ(cal.shortLength, 5 / 1e12);

    EXPECT_TRUE(set_standard_model(cal, models[1], {50, 0, 0, 0, 10}));
    EXPECT_FALSE(cal.useIdealOpen);
    EXPECT_EQ(cal.openC0, 50 / 1e15);

    // With C0 at 0 the open falls back to the ideal one, even though C1 to C3 and the delay are
    // set. The call before left useIdealOpen false, so this also shows the flag being switched
    // back.
    EXPECT_FALSE(set_standard_model(cal, models[1], {0, 1, 1, 1, 10}));
    EXPECT_TRUE(cal.useIdealOpen);

    // A zero resistance is a model like any other (a short through the load's inductance).
    EXPECT_TRUE(set_standard_model(cal, models[2], {0, 1, 0}));
    EXPECT_FALSE(cal.useIdealLoad);
    EXPECT_TRUE(set_standard_model(cal, models[3], {12}));
    EXPECT_FALSE(cal.useIdealThrough);
    EXPECT_EQ(cal.throughLength, 12 / 1e12);
}
