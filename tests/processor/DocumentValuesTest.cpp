#include "modules/QV_core/processor/DocumentValues.h"

#include <gtest/gtest.h>

#include <limits>

TEST (DocumentValues, WholeNumbersAreReadAsWrittenOrNotAtAll)
{
    struct Case
    {
        const char* text;
        std::optional<int> value;
    };

    const Case cases[] = {
        { "0", 0 },
        { "3", 3 },
        { "-12", -12 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "2147483648", std::nullopt },   // one past int
        { "4294967298", std::nullopt },   // would wrap round to 2
        { "99999999999", std::nullopt },  // eleven digits
        { "2.9", std::nullopt },          // would be cut to 2
        { "3abc", std::nullopt },         // would be read as 3
        { "12e2", std::nullopt },
        { "0x3", std::nullopt },
        { " 3", std::nullopt },
        { "3 ", std::nullopt },
        { "+3", std::nullopt },
        { "-", std::nullopt },
        { "", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (qv::documentInteger (c.text), c.value) << '"' << c.text << '"';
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
        { "void", juce::var(), std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (qv::documentFlag (c.value), c.flag) << c.name;
}

// Numbers are read as JUCE reads them, except where JUCE's reader overflows the int it gathers an exponent in:
// "1e4294967297" came back as 10, "2.5e-4294967297" as 0.25.
TEST (DocumentValues, NumbersAreReadOnlyWhereTheReaderCanReadThem)
{
    struct Case
    {
        const char* text;
        std::optional<double> value;
    };

    const Case cases[] = {
        { "0.25", 0.25 },
        { " -2.5 ", -2.5 },
        { "1e3", 1000.0 },
        { "2.5E-00002", 0.025 },
        { "1e+300", 1.0e300 },
        { "1e00000000000000000300", 1.0e300 }, // leading zeros are no digits of the exponent
        { "1e999", std::nullopt },
        { "1e4294967297", std::nullopt },
        { "2.5e-4294967297", std::nullopt },
        { "1e5555555555555", std::nullopt },
        { "nan", std::nullopt },
        { "fast", std::nullopt },
        { "", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (qv::documentNumber (juce::String (c.text), -1.0e308, 1.0e308), c.value) << '"' << c.text << '"';

    EXPECT_EQ (qv::documentNumber (juce::String ("7"), 0.0, 5.0), 5.0);
}
