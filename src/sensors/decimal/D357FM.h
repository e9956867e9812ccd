#pragma once
#include "windows/DatChartMDIFM.h"

// The relative-humidity sensors D357 and D353: humidity against time, averaged, with the sensor's
// value range, the moving and the fixed marker (left and right click between runs), the marker
// button and the automatic transfer of each block's newest point. Markers moved in other windows
// do not move this window's markers.
class TfmD357 : public TfmDatChartMDI {
    Q_OBJECT
public:
    explicit TfmD357(IMainServices* mainServices, QWidget* parent = nullptr);

    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
};
