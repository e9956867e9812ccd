/*
 * A settings dialog assembled by its base class; only name and size differ.
 */
#include "sensors/decimal/V353_ParamsFM.h"

TfmV353_Params::TfmV353_Params(QWidget* owner) : tScopeParamsForm(owner, true)
{
    setObjectName(QStringLiteral("fmV353_Params"));
    SetFixedClientSize(QSize(521, 412));
}
