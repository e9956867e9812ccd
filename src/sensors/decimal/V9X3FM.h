#pragma once
#include "windows/IonMDIFM.h"

// The one-channel ion-selective electrode sensors (V973, V933): channel 0 of the electrode
// windows on Plot0. A table edit asks whether the user table is meant ("OPEN U") or the base
// table ("OPEN B").
class TfmV9X3 : public TfmIonMDI {
    Q_OBJECT
public:
    explicit TfmV9X3(IMainServices* mainServices, QWidget* parent = nullptr);

    // Stores the range and puts it on Plot0's value axis.
    void SetYRange(double Min, double Max) override;

    static QStringList Quantities();

protected:
    void acToolsCalibrateExecute(QObject* Sender) override;
};
