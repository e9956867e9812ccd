#pragma once
#include "platform/FormatSettings.h"

#include <QChar>

// The numbers of a Russian user's desktop for a scope: ',' as the decimal separator and a no-break
// space between thousands; both put back afterwards. The shared test fixture sets '.', so a test
// that wants to see what such a user gets holds one of these.
class tRussianNumbers {
public:
    tRussianNumbers() : FOldDecimal(DecimalSeparator()), FOldThousand(ThousandSeparator())
    {
        SetDecimalSeparator(u',');
        SetThousandSeparator(QChar(0x00A0));
    }
    ~tRussianNumbers()
    {
        SetDecimalSeparator(FOldDecimal);
        SetThousandSeparator(FOldThousand);
    }
    tRussianNumbers(const tRussianNumbers&) = delete;
    tRussianNumbers& operator=(const tRussianNumbers&) = delete;

private:
    QChar FOldDecimal;
    QChar FOldThousand;
};
