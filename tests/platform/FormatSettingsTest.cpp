/*
 * Checks that a scoped guard sets the decimal separator, a point by default, and restores the
 * previous one at scope end, including when an exception leaves the scope.
 */
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(ScopedDecimalSeparator, PointUntilTheScopeEndsAndTheOldOneBackOnEveryPath)
{
    const QChar saved = DecimalSeparator();
    SetDecimalSeparator(u',');
    {
        tScopedDecimalSeparator point;
        EXPECT_EQ(DecimalSeparator(), u'.');
        {
            // Nested guards restore what they found: this one returns to the point.
            tScopedDecimalSeparator comma(u',');
            EXPECT_EQ(DecimalSeparator(), u',');
        }
        EXPECT_EQ(DecimalSeparator(), u'.');
    }
    EXPECT_EQ(DecimalSeparator(), u',');
    try {
        tScopedDecimalSeparator point;
        throw std::runtime_error("formula failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(DecimalSeparator(), u',');
    SetDecimalSeparator(saved);
}

} // namespace
