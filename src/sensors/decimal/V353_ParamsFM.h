#pragma once
#include "windows/ScopeParamsForm.h"

// The settings dialog "Параметры" of the two-channel oscilloscope-voltmeter V353: the shared
// oscilloscope dialog with the sensitivity and coupling rows, of a fixed client size.
class TfmV353_Params : public tScopeParamsForm {
    Q_OBJECT
public:
    explicit TfmV353_Params(QWidget* owner = nullptr);
};
