/*
 * Shows one channel on one chart and lets the user edit either of its tables. The base class
 * builds the channel and its plot; this class places the plot, keeps its value axis in step with
 * the stored range and turns a three-way question into the table letter for EditTable.
 */
#include "sensors/decimal/V9X3FM.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "services/UiPrompts.h"
#include "windows/SensorWindowRegistry.h"

#include <QVBoxLayout>

namespace {
const tSensorWindowRegistration registration("TfmV9X3", [](IMainServices* main) {
    return std::make_unique<TfmV9X3>(main);
});
} // namespace

QStringList TfmV9X3::Quantities()
{
    return {QStringLiteral("Напряжение"), QStringLiteral("Показатель активности"), QStringLiteral("Активность")};
}

TfmV9X3::TfmV9X3(IMainServices* mainServices, QWidget* parent)
    : TfmIonMDI({0, Quantities(), -1, QString(), Qt::red}, tCalibrationDialect{}, mainServices, parent)
{
    setObjectName(QStringLiteral("fmV9X3"));
    ClientLayout()->addWidget(Plot0, 1);
}

void TfmV9X3::SetYRange(double Min, double Max)
{
    // The base runs first because the axis is then set from the fields it keeps, not from the
    // arguments.
    TfmIonMDI::SetYRange(Min, Max);
    if (Plot0)
        Plot0->leftAxis().setMinMax(FMinY, FMaxY);
}

void TfmV9X3::acToolsCalibrateExecute(QObject*)
{
    const tMsgButton answer = Prompts().Message(tMsgKind::Confirmation, 20001,
                                                QStringLiteral("Изменить пользовательскую таблицу?"),
                                                mbYes | mbNo | mbCancel);
    // Yes opens 'U' and No opens 'B'; any other answer edits nothing.
    if (answer == mbYes || answer == mbNo)
        EditTable(0, answer == mbYes ? 'U' : 'B');
}
