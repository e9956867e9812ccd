#pragma once
#include "platform/FormatSettings.h"

// Sets the decimal separator for the life of the scope, so that formatted numbers do not depend on
// the machine's locale.
class tSeparatorScope {
public:
    explicit tSeparatorScope(QChar decimal) : FOld(DecimalSeparator()) { SetDecimalSeparator(decimal); }
    ~tSeparatorScope() { SetDecimalSeparator(FOld); }
    tSeparatorScope(const tSeparatorScope&) = delete;
    tSeparatorScope& operator=(const tSeparatorScope&) = delete;

private:
    QChar FOld;
};
