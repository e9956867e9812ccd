#pragma once
#include <QString>

// One string of a file's version information. Only the program's own file carries any: its
// FileDescription, FileVersion and LegalCopyright. Anything else gives "".
QString GetVersionInfoString(const QString& fileName, const QString& key);
