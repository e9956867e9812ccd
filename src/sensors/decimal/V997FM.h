#pragma once
#include "sensors/decimal/V957FM.h"

// The two-channel electrode sensor for nitrate and chloride ions (V997): the window of V957 with
// its own quantities and the two electrodes its tables are edited for.
class TfmV997 : public TfmV957 {
    Q_OBJECT
public:
    explicit TfmV997(IMainServices* mainServices, QWidget* parent = nullptr);

    static QStringList Quantities();
    static QStringList Electrodes();

protected:
    void acToolsCalibrateExecute(QObject* Sender) override;
};
