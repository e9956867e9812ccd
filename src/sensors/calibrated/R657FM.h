#pragma once
#include "windows/CalibratedSensorFM.h"

class QToolBar;
class QToolButton;

// The syringe volume sensor R657: the sensor reports the plunger's travel and the window turns
// it into millilitres by the syringe's scale length (btnL, mm) and volume (btnV, ml). With
// "> 0 <" down a run's first reading is its zero; with "+ Δ" down a continued run adds its
// volumes to the last one shown. In "АЦП" the raw codes pass unchanged.
class TfmR657 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmR657(IMainServices* mainServices, QWidget* parent = nullptr);

    void OnStart() override;
    void OnStop() override;
    // Converts channel 0's block, then the calibrated window averages and plots it.
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;

    // Asks for the scale length: an integer of at least 1 mm replaces it, anything else keeps
    // it; then the value range is read again in the new scale.
    void btnLClick();
    // Asks for the volume until a number is typed (no message in between); then the value range
    // is read again in the new scale.
    void btnVClick();

    int SyringeLength() const { return FSyringeLength; }
    double SyringeVolume() const { return FSyringeVolume; }

    QToolBar* tlbConfig = nullptr;
    QToolButton* sbAdd = nullptr;
    QToolButton* sbZero = nullptr;
    QToolButton* btnL = nullptr;
    QToolButton* btnV = nullptr;

protected:
    // The range in millilitres (raw codes in "АЦП"); into the table dialog while it is open.
    // An answer that is no number raises EConvertError and leaves the range.
    void OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;

private:
    void TakeRange(const QByteArray& Answer, bool Max);
    void RereadRange();
    bool RawCodes() const;

    int FSyringeLength = 57;
    double FSyringeVolume = 10.0;
    double FZeroValue = 0.0;
    double FAddValue = 0.0;
    bool FFirstBlock = false;
};
