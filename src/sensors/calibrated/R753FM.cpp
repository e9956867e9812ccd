/*
 * Cuts the four-input light-gate window down to inputs 0 and 1 as it is built.
 */
#include "sensors/calibrated/R753FM.h"
#include "platform/chart/Plot.h"
#include "windows/GateChart.h"
#include "windows/SensorWindowRegistry.h"


namespace {
const tSensorWindowRegistration registration("TfmR753", [](IMainServices* main) {
    return std::make_unique<TfmR753>(main);
});
} // namespace

TfmR753::TfmR753(IMainServices* mainServices, QWidget* parent) : TfmR756(mainServices, parent)
{
    setObjectName(QStringLiteral("fmR753"));
    for (int input : {2, 3}) {
        // The button is still checked here; hiding its switch keeps the input out of FormResize's
        // count.
        HideSwitch(input);
        Gate(input).Plot->hide();
    }
}
