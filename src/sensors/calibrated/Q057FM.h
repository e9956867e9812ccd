#pragma once
#include "sensors/calibrated/Q053FM.h"

class QComboBox;
class QToolButton;

// The thermocouple thermometers Q057 and Q059: the Q053 window up to 1000 °C with the measuring
// scope (cbScope, the sensor's SCOPE setting) and the room temperature of the cold junction
// (sbTemp "To=...", the sensor's EXT_TEMP), which the user types in 10 to 40 °C.
class TfmQ057 : public TfmQ053 {
    Q_OBJECT
public:
    explicit TfmQ057(IMainServices* mainServices, QWidget* parent = nullptr);

    // The calibrated Init, then "SCOPE=?" and "EXT_TEMP=?".
    void Init() override;
    void OnStart() override;
    void OnStop() override;

    // Asks for the room temperature until one in 10..40 °C is typed (either decimal separator)
    // and sends it with one decimal and '.'; Cancel sends nothing.
    void sbTempClick();

    QComboBox* cbScope = nullptr;
    QToolButton* sbTemp = nullptr;

protected:
    // "EXT_TEMP=?": the button shows "To=" and the trimmed answer.
    virtual void OnGetExtTemp(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
};
