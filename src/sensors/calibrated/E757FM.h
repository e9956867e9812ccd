#pragma once
#include "windows/TwoChannelMDIFM.h"

// The pressure and temperature sensor E757: pressure on channel 0 (kPa), temperature on channel 1
// (°C), calibrated in the sensor. The X-Y page plots P(T), the time page P(t) over T(t). It has no
// sub-channel selector and no interpolation choice: Init reads both sub-channels' ranges once and
// leaves the temperature selected. cbBits sets the temperature resolution (9 to 12 bits). Each
// point averages all pairs waiting once the shorter queue holds N, while the time axis still counts
// N samples a point. A marker button writes the P(T) reading at its moving marker (temperature as
// the time, pressure as the value); nothing is told to the other windows. An experiment's
// temperature limits ("T_MIN", -55; "T_MAX", 120) go onto the temperature axes only.
class TfmE757 : public TfmTwoChannelMDI {
    Q_OBJECT
public:
    explicit TfmE757(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;

    static const tTwoChannelDesign& FormDesign();

    // The temperature resolution: "9 бит" (0) to "12 бит" (3).
    QComboBox* cbBits = nullptr;

protected:
    // "DS_MODE=?": the answer is cbBits' item (none outside 0..3); not an integer raises.
    virtual void OnGetDsMode(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void cbBitsChange();
};
