/*
 * Copies the pattern, replacing placeholders from left to right; missing arguments become empty
 * text, extra ones are ignored, and inserted text is not scanned again.
 */
#include "services/Format.h"

QString FormatStr(QString pattern, const QStringList& args)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == u'%' && i + 1 < pattern.size() && pattern.at(i + 1) == u's') {
            out += next < args.size() ? args.at(next) : QString();
            ++next;
            ++i;
        } else {
            out += pattern.at(i);
        }
    }
    return out;
}
