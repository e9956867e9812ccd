#pragma once
#include "windows/CalibratedSensorFM.h"

class QToolButton;

// The pH sensor Z757: pH 0 to 14 and the temperature of the solution the sensor compensates
// for (its EXT_TEMP), shown on sbTemp and typed by the user in 0 to 100 °C. The sensor's units
// are not shown: the value axis carries its caption alone.
class TfmZ757 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmZ757(IMainServices* mainServices, QWidget* parent = nullptr);

    // The calibrated Init, then the sensor starts at 20 °C ("EXT_TEMP=20") and is asked what it
    // holds ("EXT_TEMP=?").
    void Init() override;
    void OnStart() override;
    void OnStop() override;

    // Asks for the solution's temperature until one in 0..100 °C is typed (either decimal
    // separator) and sends it with one decimal and '.'; Cancel sends nothing.
    void sbTempClick();

    QToolButton* sbTemp = nullptr;

protected:
    // "EXT_TEMP=?": the button shows the trimmed answer.
    virtual void OnGetExtTemp(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    // "UNITS=?": the units are dropped; a window of one chart shows the sensor's caption alone.
    void OnGetUnits(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
};
