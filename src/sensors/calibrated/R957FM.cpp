/*
 * Fills the range list from the sensor's own answers, then keeps it locked during a run. Init
 * sends the requests, OnMinMax adds an item for each good answer and OnAnswer ends the list; the
 * two steer Init's loop through the combo's selection and FRangeAsked. The loop can stop early
 * only when an answer is handled before SendCommand returns.
 */
#include "sensors/calibrated/R957FM.h"
#include "windows/DeviceText.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>

TfmR957::TfmR957(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmR957"));
    SetValueAxis(QStringLiteral("E, лк"), 0, 100, 11);
    cbRange = AddSwitchCombo("cbRange", {}, -1);
    FSwitches.Add(tModeSwitch::KeyRow(cbRange, "RANGE"));
    RegisterPrefix("MINMAX", &TfmR957::OnMinMax);
}

void TfmR957::Init()
{
    TfmCalibratedSensor::Init();
    FRangeAsked = false;
    // With a range already selected the loop sends nothing, so the list is not gathered twice.
    for (int i = 0; i < kMaxRanges && cbRange->currentIndex() < 0 && !FRangeAsked; ++i)
        SendCommand("MINMAX " + QByteArray::number(i), 39);
}

void TfmR957::OnAnswer(const QByteArray& Request, const QByteArray& Answer, bool ShowErrors)
{
    if (Request.startsWith("MINMAX ") && cbRange->currentIndex() < 0 && EndsItemList(Answer)) {
        // Set before the query, so the loop ends even if the answer selects no range.
        FRangeAsked = true;
        FSwitches.Query(cbRange);
        return;
    }
    TfmCalibratedSensor::OnAnswer(Request, Answer, ShowErrors);
}

void TfmR957::OnMinMax(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (cbRange->currentIndex() >= 0)
        return;
    const QString text = DeviceText(Answer);
    // "10,1000" becomes "10..1000"; without a comma, "1000" becomes "..1000".
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        cbRange->addItem(QStringLiteral("..") + text);
    else
        cbRange->addItem(text.left(comma) + QStringLiteral("..") + text.mid(comma + 1, 39));
    // Items added to an empty list must not select the first of them.
    cbRange->setCurrentIndex(-1);
    Handled = true;
}

void TfmR957::OnStart()
{
    TfmCalibratedSensor::OnStart();
    FSwitches.SetEnabled(false);
}

void TfmR957::OnStop()
{
    FSwitches.SetEnabled(true);
    TfmCalibratedSensor::OnStop();
}

namespace {
const tSensorWindowRegistration registration("TfmR957", [](IMainServices* main) {
    return std::make_unique<TfmR957>(main);
});
} // namespace
