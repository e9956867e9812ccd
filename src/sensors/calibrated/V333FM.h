#pragma once
#include "windows/TwoChannelMDIFM.h"

class QButtonGroup;
class TfmV333_Params;
class tAction;
class tIniFile;

// The current-voltage sensor V333: current on channel 0 (sub-channel "Ток") and voltage on
// channel 1 ("Напряжение"), for current-voltage characteristics. The X-Y page plots I(U), the time
// page I(t) over U(t); cbChannel chooses the sub-channel the interpolation, table and range tools
// address. Each channel has five measuring ranges ("GAIN"), chosen in "Выбор диапазона"; the
// sensor reports each range's limits itself. The axes take the caption and units each
// sub-channel reports. A marker button writes the I(U) reading at its moving marker (voltage as
// the time, current as the value) and asks the other windows to write theirs.
class TfmV333 : public TfmTwoChannelMDI {
    Q_OBJECT
public:
    explicit TfmV333(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmV333() override;

    // The experiment's ranges ("Gain0", "Gain1") are sent to the sensor; its voltage limits
    // ("X_MIN", -10; "X_MAX", 10) go onto the voltage axes only; "FormatY1" formats the voltages;
    // then the calibrated base's step with the time page shown, then the page ("Page").
    void InitExperiment(const tMySensor& Sensor) override;
    // The framework's keys, then "Page", "Gain0", "Gain1" and the voltage range as "X_MIN" and
    // "X_MAX" into "<section>_Params".
    void SaveExperiment(tIniFile& Ini, const QString& Section) override;

    static const tTwoChannelDesign& FormDesign();

    TfmV333_Params* Params() const { return FParams; }
    QButtonGroup* rgbCh0() const;
    QButtonGroup* rgbCh1() const;

    tAction* acToolsParams = nullptr;

protected:
    void Cleanup() override;
    void SubChannelQueries() override;
    void cbChannelChange() override;
    void OnGetCaption(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetUnits(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    // "GAIN=?": one character selects that range of the selected sub-channel's group.
    virtual void OnGetGain(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    // "Выбор диапазона": OK sends each channel its range and reads its new limits; anything else
    // puts both choices back and sends nothing.
    virtual void acToolsParamsExecute(QObject* Sender);

private:
    // Each channel its range: the selection and "GAIN=" of both, with (WithLimits) the new
    // limits read after each.
    void SendGains(bool WithLimits);

    TfmV333_Params* FParams = nullptr;
};
