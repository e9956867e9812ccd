#pragma once
#include <QString>
#include <QStringList>

// One sensor entry of an experiment scenario. A plain value: copies own their parameter list.
// The scenario reader sets ID always and Freq, Min and Max only when the file gives them, so the
// defaults here are what a record built without those keys reads.
struct tMySensor {
    int ID = -1;
    QString Name;  // the model code, or "CAMERA" for the camera window
    int Freq = 10000;  // sampling period, microseconds
    double Min = 0;
    double Max = 0;
    QString FormatY = QStringLiteral("0.###");
    double MinX = 0;
    double MaxX = 20;
    QString FormatX = QStringLiteral("0.0###");
    QStringList Params;  // name=value lines
};
