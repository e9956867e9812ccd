#pragma once
#include "windows/ScopeParamsForm.h"

// The settings dialog of the two-channel oscilloscope J853: the shared oscilloscope dialog
// without the sensitivity and coupling rows.
class TfmJ853_Params : public tScopeParamsForm {
    Q_OBJECT
public:
    explicit TfmJ853_Params(QWidget* owner = nullptr);
};
