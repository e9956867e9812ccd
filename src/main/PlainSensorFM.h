#pragma once
#include "windows/MeasureMDIFM.h"

class QLabel;

// The window of a sensor whose own window class the program does not have yet: the sensor-window
// base (its Init queries, settings and tool bar) plus a read-out of the decimal stream's channel 0,
// so a run still shows the sensor's readings.
class TfmPlainSensor : public TfmMeasureMDI {
    Q_OBJECT
public:
    TfmPlainSensor(IMainServices* mainServices, const QString& className, QWidget* parent = nullptr);

    // The class this window stands in for.
    QString StandsFor() const { return FClassName; }

    void ParseData(std::vector<unsigned char>& Data) override;
    void OnStart() override;

    QLabel* lbValue = nullptr;

private:
    QString FClassName;
    int FChannel = 0;
    int FCount = 0;
};
