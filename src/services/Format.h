#pragma once
#include <QString>
#include <QStringList>

// Fills the "%s" placeholders of a string-table text in order (the texts keep the Windows-era
// printf form so they stay exactly as written).
QString FormatStr(QString pattern, const QStringList& args);
