#pragma once
#include <QChar>

// The decimal and thousands separators the program formats and parses numbers with. They start
// as the user's locale says; tests set them so results do not depend on the machine.
QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);
QChar ThousandSeparator();
void SetThousandSeparator(QChar separator);

// Sets the decimal separator for the life of the scope and puts the previous one back on every
// path out of it. Whatever builds a variable text or evaluates formulas writes numbers with '.'.
//   tScopedDecimalSeparator point;   // '.' until the end of the block
class tScopedDecimalSeparator {
public:
    explicit tScopedDecimalSeparator(QChar separator = QChar(u'.')) : FOld(DecimalSeparator())
    {
        SetDecimalSeparator(separator);
    }
    ~tScopedDecimalSeparator() { SetDecimalSeparator(FOld); }
    tScopedDecimalSeparator(const tScopedDecimalSeparator&) = delete;
    tScopedDecimalSeparator& operator=(const tScopedDecimalSeparator&) = delete;

private:
    QChar FOld;
};
