#pragma once
#include "windows/DatChartMDIFM.h"

// The temperature sensor Q713: temperature against time (or the main window's abscissa in the
// point modes), averaged, with the sensor's value range, both vertical markers with the marker
// button, marker synchronisation with the other windows, the automatic transfer of each block's
// newest point into the processing table and the export of the marked range.
//
// Written to be derived from: a subclass keeps all of this, may give values to the X-Y modes by
// overriding GetValue and may set other captions and ranges on Plot0's axes.
class TfmQ713 : public TfmDatChartMDI {
    Q_OBJECT
public:
    explicit TfmQ713(IMainServices* mainServices, QWidget* parent = nullptr);

    void ExportData(QStringList& Lines) override;
};
