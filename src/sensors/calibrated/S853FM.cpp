/*
 * Shifts channel 0 by the run's first sample before the pressure window receives it, so the curve
 * shows pressure relative to its start. A start clears the offset and locks the button; with the
 * button up the offset stays 0 and the subtraction changes nothing.
 */
#include "sensors/calibrated/S853FM.h"
#include "platform/Action.h"
#include "platform/chart/Series.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QToolBar>
#include <QToolButton>

TfmS853::TfmS853(IMainServices* mainServices, QWidget* parent)
    : TfmS357(mainServices, parent)
{
    setObjectName(QStringLiteral("fmS853"));
    sbZero = AddTextButton(*AddButtonBand(QStringLiteral("tbZero")), "sbZero", QStringLiteral(" > 0 < "), true);
}

void TfmS853::OnStart()
{
    TfmS357::OnStart();
    sbZero->setEnabled(false);
    FZero.Reset();
}

void TfmS853::OnStop()
{
    TfmS357::OnStop();
    // This has to follow the inherited stop, which shows the calculation band again.
    acToolsHyperbol->SetVisible(false);
    acToolsHyperbol->SetEnabled(false);
    sbZero->setEnabled(true);
    tlbCalc->hide();
}

void TfmS853::AddValues(std::vector<double>& Values, int Channel, int Flag)
{
    if (Channel == 0) {
        if (cbInterpol->currentIndex() == kRawCodesItem)
            FZero.Reset();
        else if (sbZero->isChecked())
            FZero.Take(Values, Line0->count() == 0);
        FZero.Subtract(Values);
    }
    TfmS357::AddValues(Values, Channel, Flag);
}

namespace {
const tSensorWindowRegistration registration("TfmS853", [](IMainServices* main) {
    return std::make_unique<TfmS853>(main);
});
} // namespace
