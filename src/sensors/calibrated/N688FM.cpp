/*
 * Keeps the combo cbLedType and the sensor's LED_SELECT setting in step. Init asks for the
 * setting, OnLedSelect puts the answer into the combo, and cbLedTypeChange sends the item the user
 * picks. The combo is locked from OnStart to OnStop.
 */
#include "sensors/calibrated/N688FM.h"
#include "platform/Guard.h"
#include "services/Numbers.h"
#include "windows/DeviceText.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>

TfmN688::TfmN688(IMainServices* mainServices, QWidget* parent) : TfmN68X(mainServices, parent)
{
    setObjectName(QStringLiteral("fmN688"));
    SetValueAxis(QStringLiteral("D"), 0, 1.0, 11);
    cbLedType = AddSwitchCombo("cbLedType", {QStringLiteral("475 нм"), QStringLiteral("525 нм"), QStringLiteral("590 нм")});
    // The signal activated fires only on the user's choice, not on setCurrentIndex, so showing the
    // sensor's answer does not send the setting back.
    connect(cbLedType, &QComboBox::activated, this, GuardedSlot([this](int) { cbLedTypeChange(); }));
    RegisterPrefix("LED_SELECT", [this](const QByteArray& q, const QByteArray& a, bool& h) { OnLedSelect(q, a, h); });
}

void TfmN688::Init()
{
    TfmN68X::Init();
    SendCommand("LED_SELECT=?", 39);
}

void TfmN688::OnLedSelect(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    Handled = true;
    // A setting's answer from the hub is its acknowledgement, which names no source: the user's
    // choice stays.
    const QByteArray text = Trim(Answer);
    // The test for empty text must come before at(0) below, which needs at least one character.
    if (text.isEmpty() || IsHubAcknowledgement(Answer))
        return;
    // Only the first character counts: "1" selects the second item, while "7" gives 7, which is
    // beyond three items and becomes -1.
    const int item = text.at(0) - '0';
    cbLedType->setCurrentIndex(item >= 0 && item < cbLedType->count() ? item : -1);
}

void TfmN688::cbLedTypeChange()
{
    const int item = cbLedType->currentIndex();
    // With no item selected the index is -1, which must not reach the sensor as a source number.
    if (item >= 0)
        SendCommand("LED_SELECT=" + QByteArray::number(item), 0);
}

void TfmN688::OnStart()
{
    TfmN68X::OnStart();
    cbLedType->setEnabled(false);
}

void TfmN688::OnStop()
{
    cbLedType->setEnabled(true);
    TfmN68X::OnStop();
}

namespace {
const tSensorWindowRegistration registration("TfmN688", [](IMainServices* main) {
    return std::make_unique<TfmN688>(main);
});
} // namespace
