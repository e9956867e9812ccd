#pragma once
#include <QChar>

// The decimal and thousands separators the program formats and parses numbers with. They start
// as the user's locale says; tests set them so results do not depend on the machine.
QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);
QChar ThousandSeparator();
void SetThousandSeparator(QChar separator);
