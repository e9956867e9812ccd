#pragma once
#include "windows/TwoChannelMDIFM.h"

// The force and displacement stand FQ57: force on channel 0 (sub-channel "Усилие"), displacement
// on channel 1 ("Перемещение"), both calibrated in the sensor. The X-Y page plots F(X), the time
// page F(t) over X(t); cbChannel chooses the sub-channel the interpolation, table and range tools
// address. Displacements are written in the general format. A marker button writes the F(X)
// reading at its moving marker (displacement as the time, force as the value) and asks the other
// windows to write theirs; a click's marker is told to them. An experiment's displacement limits
// ("X_MIN", 0; "X_MAX", 15) go onto the displacement axes only.
class TfmFQ57 : public TfmTwoChannelMDI {
    Q_OBJECT
public:
    explicit TfmFQ57(IMainServices* mainServices, QWidget* parent = nullptr);

    static const tTwoChannelDesign& FormDesign();
};
