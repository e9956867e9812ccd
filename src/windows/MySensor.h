#pragma once
#include <QString>
#include <QStringList>

// One sensor entry of an experiment scenario: what the experiment asks of the sensor's window
// (model code, sampling period, value and time ranges, number formats) and the window's own extra
// keys in Params. A plain value: copies are deep. It lives with the windows because every sensor
// window applies it (InitExperiment); the experiment catalogue above holds these records.
struct tMySensor {
    int ID = -1;
    QString Name;        // the model code, or "CAMERA" for the camera window
    int Freq = 10000;    // sampling period, µs
    double Min = 0.0;    // lower value limit
    double Max = 100.0;  // upper value limit
    QString FormatY = QStringLiteral("0.###");
    double MinX = 0.0;
    double MaxX = 20.0;
    QString FormatX = QStringLiteral("0.0###");
    QStringList Params;  // name=value lines of the sensor's "_Params" section

    // The value of the first Params line with that name (any letter case); empty when absent.
    QString Param(const QString& name) const;
    // True when a Params line has that name (any letter case), whatever its value.
    bool HasParam(const QString& name) const;
    // The same read as a decimal integer; absent or not a number gives the default.
    int ParamInt(const QString& name, int defaultValue) const;
};
