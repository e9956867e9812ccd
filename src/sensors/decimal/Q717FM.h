#pragma once
#include "windows/DatChartMDIFM.h"

class QComboBox;
class QTimer;

// The digital thermometer Q717: temperature against time, with the sensor's resolution chosen in
// cbMode (9 to 12 bits, sent as "MODE=<index>"). A left click on the chart reads the nearest point.
class TfmQ717 : public TfmDatChartMDI {
    Q_OBJECT
public:
    explicit TfmQ717(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;
    void ExportData(QStringList& Lines) override;

    QComboBox* cbMode = nullptr;
    QTimer* tmTest = nullptr; // built as the form has it; nothing starts it

protected:
    virtual void tmTestTimer();
};
