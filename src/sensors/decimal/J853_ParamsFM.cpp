/*
 * Passes false to the shared oscilloscope dialog and sets its object name.
 */
#include "sensors/decimal/J853_ParamsFM.h"

TfmJ853_Params::TfmJ853_Params(QWidget* owner) : tScopeParamsForm(owner, false)
{
    setObjectName(QStringLiteral("fmJ853_Params"));
}
