/*
 * Holds each separator in an atomic where 0 means not chosen yet: the first read asks the system
 * locale and stores the answer, so later locale changes go unnoticed. Setting a null QChar makes
 * the next read ask the locale again.
 */
#include "platform/FormatSettings.h"

#include <QLocale>
#include <atomic>

namespace {
std::atomic<char16_t> gDecimal{0};
std::atomic<char16_t> gThousand{0};

char16_t LocaleDecimal()
{
    const QString s = QLocale::system().decimalPoint();
    // Just the first UTF-16 unit is kept.
    return s.isEmpty() ? u'.' : s.at(0).unicode();
}

char16_t LocaleThousand()
{
    const QString s = QLocale::system().groupSeparator();
    return s.isEmpty() ? u' ' : s.at(0).unicode();
}
} // namespace

QChar DecimalSeparator()
{
    char16_t c = gDecimal.load();
    if (c == 0) {
        c = LocaleDecimal();
        gDecimal.store(c);
    }
    return QChar(c);
}

void SetDecimalSeparator(QChar separator) { gDecimal.store(separator.unicode()); }

QChar ThousandSeparator()
{
    char16_t c = gThousand.load();
    if (c == 0) {
        c = LocaleThousand();
        gThousand.store(c);
    }
    return QChar(c);
}

void SetThousandSeparator(QChar separator) { gThousand.store(separator.unicode()); }
