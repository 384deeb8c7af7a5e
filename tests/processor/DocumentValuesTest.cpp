#include "modules/QV_core/processor/DocumentValues.h"

#include <gtest/gtest.h>

#include <limits>

// One reader for every number from outside. JUCE's readers take text made of number characters that is no number
// as 0 ("--45" set the gate to 0 dB), cut a fraction off, and gather an exponent or a whole number in an int that
// long ones overflow: "4.8e4294967300" read as 48000, "1e4294967297" as 10, "4294967298" as 2. A whole-number
// setting takes a number that is whole however it is written ("1.0", "12e2"), and nothing with a fraction.
TEST (DocumentValues, TextIsReadAsTheNumberItWritesOrAsNone)
{
    constexpr auto none = std::nullopt;
    constexpr auto intMin = std::numeric_limits<int>::min(), intMax = std::numeric_limits<int>::max();

    struct Case
    {
        const char* text;
        std::optional<double> number;
        std::optional<int> whole;
    };

    const Case cases[] = {
        // valid
        { "0", 0.0, 0 },
        { "3", 3.0, 3 },
        { "-12", -12.0, -12 },
        { "+3", 3.0, 3 },
        { " 3", 3.0, 3 },
        { "3 ", 3.0, 3 },
        { "0.25", 0.25, none },
        { " -2.5 ", -2.5, none },
        { ".5", 0.5, none },
        { "5.", 5.0, 5 },
        { "-0", 0.0, 0 },
        { "1e3", 1000.0, 1000 },
        { "12e2", 1200.0, 1200 },
        { "2.5E-00002", 0.025, none },
        { "1e+300", 1.0e300, none },
        { "1e00000000000000000300", 1.0e300, none }, // leading zeros are no digits of the exponent
        { "1e-400", 0.0, 0 },                         // too small for a double
        { "0e99999999999", 0.0, 0 },
        // whole numbers written with a fraction
        { "1.0", 1.0, 1 },
        { "1000.000", 1000.0, 1000 },
        { "1.5", 1.5, none },
        { "2.9", 2.9, none },
        // the edges of int
        { "2147483647", 2147483647.0, intMax },
        { "-2147483648", -2147483648.0, intMin },
        { "2147483648", 2147483648.0, none },
        { "-2147483649", -2147483649.0, none },
        // JUCE wraps these round
        { "4294967298", 4294967298.0, none },
        { "99999999999", 99999999999.0, none },
        { "18446744073709551624", 18446744073709551624.0, none },
        { "1e4294967297", none, none },
        { "4.8e4294967300", none, none },
        { "2.5e-4294967297", 0.0, 0 },
        { "1e5555555555555", none, none },
        { "1e999", none, none },
        // number characters that make no number, and other text
        { "--45", none, none },
        { "1-2", none, none },
        { ".", none, none },
        { "+-3", none, none },
        { "-", none, none },
        { "1e", none, none },
        { "1e+", none, none },
        { "e5", none, none },
        { "1.2.3", none, none },
        { "1 2", none, none },
        { "3abc", none, none },
        { "0x3", none, none },
        { "fast", none, none },
        { "", none, none },
        { "nan", none, none },
        { "-inf", none, none },
        { "infinity", none, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("\"") + c.text + '"');
        EXPECT_EQ (qv::documentNumber (juce::String (c.text), -1.0e308, 1.0e308), c.number);
        EXPECT_EQ (qv::documentInteger (juce::String (c.text)), c.whole);
    }

    EXPECT_EQ (qv::documentNumber (juce::String ("7"), 0.0, 5.0), 5.0);
    EXPECT_EQ (qv::documentNumber (juce::String ("1e-400"), 0.0, 5.0), 0.0);

    // A mantissa of any length is read in full: 400 digits are beyond a double, with an exponent taking them back not.
    const auto digits = juce::String::repeatedString ("9", 400);
    EXPECT_EQ (qv::documentNumber (digits, -1.0e308, 1.0e308), none);
    EXPECT_NEAR (*qv::documentNumber (digits + "e-399", -1.0e308, 1.0e308), 10.0, 1.0e-12);
}

// Numbers already in JUCE's binary form (a tree read from binary data, or an attribute JUCE wrote as "base64:") are
// checked before they are narrowed: a double of 1e300 made an int is undefined behaviour.
TEST (DocumentValues, BinaryNumbersAreCheckedBeforeTheyAreNarrowed)
{
    constexpr auto none = std::nullopt;

    struct Case
    {
        const char* name;
        juce::var value;
        std::optional<double> number;
        std::optional<int> whole;
    };

    const Case cases[] = {
        { "the int 7", 7, 7.0, 7 },
        { "the int64 -3", (juce::int64) -3, -3.0, -3 },
        { "an int64 beyond int", (juce::int64) 1 << 40, 1099511627776.0, none },
        { "the largest int64", std::numeric_limits<juce::int64>::max(), 9.2233720368547758e18, none },
        { "the double 2", 2.0, 2.0, 2 },
        { "the double 2.5", 2.5, 2.5, none },
        { "the double 1e300", 1.0e300, 1.0e300, none },
        { "the double -1e300", -1.0e300, -1.0e300, none },
        { "a NaN double", std::numeric_limits<double>::quiet_NaN(), none, none },
        { "an infinite double", std::numeric_limits<double>::infinity(), none, none },
        { "true", true, 1.0, 1 },
        { "void", juce::var(), none, none },
        { "an array", juce::Array<juce::var> { 1, 2 }, none, none },
        { "a binary block", juce::MemoryBlock ("12", 2), none, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (qv::documentNumber (c.value, -1.0e308, 1.0e308), c.number);
        EXPECT_EQ (qv::documentInteger (c.value), c.whole);
    }
}

TEST (DocumentValues, FlagsAreReadAsFlagsOrNotAtAll)
{
    struct Case
    {
        const char* name;
        juce::var value;
        std::optional<bool> flag;
    };

    const Case cases[] = {
        { "true", true, true },
        { "false", false, false },
        { "the integer 0", 0, false },
        { "the integer 7", 7, true },
        { "a double 1", 1.0, true },
        { "a NaN double", std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { "\"1\"", "1", true },
        { "\"0\"", "0", false },
        { "\" 0 \"", " 0 ", false },
        { "\"TRUE\"", "TRUE", true },
        { "\"false\"", "false", false },
        { "\"-3\"", "-3", true },
        { "\"abc\"", "abc", std::nullopt },
        { "\"\"", "", std::nullopt },
        { "\"nan\"", "nan", std::nullopt },
        { "\"1e999\"", "1e999", std::nullopt },
        { "\"0.5\"", "0.5", std::nullopt },
        { "\"99999999999\"", "99999999999", std::nullopt },
        { "\"1.0\"", "1.0", true },
        { "\"0.0\"", "0.0", false },
        { "\"--1\"", "--1", std::nullopt },
        { "\"-2147483648\"", "-2147483648", true },
        { "a double 0.5", 0.5, std::nullopt },
        { "void", juce::var(), std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (qv::documentFlag (c.value), c.flag) << c.name;
}
