#pragma once
#include "sensors/calibrated/N688FM.h"

// The transmission sensor N682: the N688 window in per cent, its light sources named by colour.
class TfmN682 : public TfmN688 {
    Q_OBJECT
public:
    explicit TfmN682(IMainServices* mainServices, QWidget* parent = nullptr);
};
