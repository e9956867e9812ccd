#pragma once
#include <QString>
#include <QStringList>

// The command line the program was started with, without the program's own path. Starts as the
// application's arguments; tests replace it.
QStringList CommandLine();
void SetCommandLine(const QStringList& arguments);

// True when a parameter is "-" or "/" followed by the name, in any letter case.
bool FindCmdLineSwitch(const QString& name);

// The parameters in reverse order, each without one leading '-' or '/'. Empty parameters are
// kept as empty entries so the positions of the others stay true.
class tAppParams {
public:
    tAppParams();
    const QStringList& Params() const { return FParams; }

private:
    QStringList FParams;
};

tAppParams* GetAppParams();
