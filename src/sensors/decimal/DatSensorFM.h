#pragma once
#include "windows/DatChartMDIFM.h"

// The plainest complete window of a decimal-stream sensor (V253): one quantity against time (or
// the main window's abscissa in the point modes), averaged in groups of edAVG values, with the
// sensor's value range, both vertical markers with their read-outs, the marker button, marker
// synchronisation with the other windows, the automatic transfer of each block's newest point
// into the processing table, the export of the marked points or of the range between the markers,
// and a run that goes on with the previous curve when the main window's continue command is
// checked.
//
// Written to be derived from: range-switching sensors add their own set-up on top of it.
class TfmDatSensor : public TfmDatChartMDI {
    Q_OBJECT
public:
    explicit TfmDatSensor(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;
    // The newest value of channel 0.
    bool GetValue(int Channel, double& Value) override;
    void ExportData(QStringList& Lines) override;
};
