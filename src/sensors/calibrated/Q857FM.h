#pragma once
#include "windows/CalibratedSensorFM.h"

class QComboBox;
class QToolButton;

// The heater-thermometer Q857: the sensor heats coarsely between two limits (cbHeatMode
// "Грубо", sbLow and sbHigh) or holds one temperature ("Точно", sbTemp). The buttons show the
// sensor's settings as last read or sent; the user types each within the sensor's range.
class TfmQ857 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmQ857(IMainServices* mainServices, QWidget* parent = nullptr);

    // The calibrated Init, then "HEAT_MODE=?", "TEMP_LIM=?", "TEMP_LOW=?", "TEMP_HIGH=?".
    void Init() override;
    void OnStart() override;
    void OnStop() override;

    // Sends "HEAT_MODE=" and the chosen item and shows the buttons of that mode; with no item
    // chosen nothing is sent and every button stays.
    void cbHeatModeChange();
    // The held temperature, the lower and the upper limit: asked until a number within the
    // sensor's range is typed, then sent as typed.
    void sbTempClick();
    void sbLowClick();
    void sbHighClick();

    QToolButton* sbTemp = nullptr;
    QToolButton* sbHigh = nullptr;
    QToolButton* sbLow = nullptr;
    QComboBox* cbHeatMode = nullptr;

protected:
    // "0" or "1" chooses the mode as the user would (and sends it back); any other answer is
    // left unhandled.
    virtual void OnGetHeatMode(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    // The buttons show the trimmed answers.
    virtual void OnGetTempLim(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetTempLow(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetTempHigh(const QByteArray& Request, const QByteArray& Answer, bool& Handled);

private:
    void AskTemperature(QToolButton* Button, const QString& Prefix, const QString& Prompt, const QByteArray& Command);
    void SetButtonVisible(QToolButton* Button, bool Visible);
};
