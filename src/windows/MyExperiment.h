#pragma once
#include "windows/MySensor.h"

#include <QString>
#include <QStringList>
#include <vector>

// One experiment scenario of the catalogue. A plain value: a copy owns its sensors and lists, so
// changing a copy never reaches the record it was taken from.
struct tMyExperiment {
    int ID = -1;
    int ParentID = -1;
    QString Name;
    bool Visible = true;
    std::vector<tMySensor> Sensors;
    QStringList Measure;  // name=value lines of the scenario's sections
    QStringList Process;
    QStringList Table;
    QStringList Statistic;
    QStringList SourceData;
    QStringList TempData;
};
