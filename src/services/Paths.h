#pragma once
#include <QString>

// The program's folder and base name with `ext` (".cfg", ".log", ".ini", ".hlp"). The environment
// variable VELTRANA_HOME replaces the folder, for installs where the program's folder is read-only.
QString ProgramPath(const QString& ext);
QString ProgramFolder();
// The base name used for the files beside the program; "veltrana" unless set.
void SetProgramBaseName(const QString& name);
