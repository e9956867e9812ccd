#pragma once
#include "windows/CorrectorFM.h"
#include "windows/DatChartMDIFM.h"

class QComboBox;
class tAction;
class tActionList;

// The rotation-rate sensor R357: the rate against time, in revolutions or radians per second as
// the sensor is set ("MEASURE=N" / "MEASURE=R"); a scenario may preset radians. Between runs the
// two vertical markers read the chart; the moving one follows the other windows' moving markers,
// and the marker button writes the readings without asking the other windows to do the same.
class TfmR357 : public TfmDatChartMDI {
    Q_OBJECT
public:
    explicit TfmR357(IMainServices* mainServices, QWidget* parent = nullptr);

    void InitExperiment(const tMySensor& Sensor) override;
    void SyncLineMarker(const tMarkerMoved& Source) override;
    void ExportData(QStringList& Lines) override;

    QComboBox* cbMeasure = nullptr;
    QComboBox* cbType = nullptr; // the sensor's second setting; its selector stays hidden
    tActionList* alR357 = nullptr;
    // Same key as the inherited parameter command, which comes first and opens the configurator.
    tAction* acSetCorrector = nullptr;

private:
    void ShowUnit();
};

// The parameter form of this sensor (sectors of the disc and the value maximum). Nothing opens it:
// the configurator serves the same rows.
class TfmR357_Params : public TfmCorrector {
    Q_OBJECT
public:
    explicit TfmR357_Params(QWidget* owner = nullptr);
};
