#pragma once
#include "sensors/decimal/Q713FM.h"

// The mass sensor L357: the temperature window's chart, markers, averaging and export with mass
// on the left axis. Its newest value serves every channel the main window asks for.
class TfmL357 : public TfmQ713 {
    Q_OBJECT
public:
    explicit TfmL357(IMainServices* mainServices, QWidget* parent = nullptr);

    bool GetValue(int Channel, double& Value) override;
};
