#include "modules/QV_core/processor/DocumentValues.h"

#include <gtest/gtest.h>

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
