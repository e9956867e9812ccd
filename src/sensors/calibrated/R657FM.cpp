/*
 * Turns the plunger travel arriving on channel 0 into millilitres and passes every block on to the
 * calibrated base window. Volume over length is the one scale, applied both to the readings and to
 * the range limits the device answers with. OnStart resets the zero and the offset and arms
 * FFirstBlock; the next converted block then fixes both for the rest of the run. A new length or
 * volume is followed by fresh range queries, whose answers come back through TakeRange.
 */
#include "sensors/calibrated/R657FM.h"
#include "platform/Guard.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/RelativeZero.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "windows/AskValidated.h"
#include "windows/CalibrationSession.h"
#include "windows/DeviceText.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <utility>

TfmR657::TfmR657(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmR657"));
    SetValueAxis(QStringLiteral("V, мл"), 0, 300, 11);

    tlbConfig = AddButtonBand(QStringLiteral("tlbConfig"));
    sbAdd = AddTextButton(*tlbConfig, "sbAdd", QStringLiteral("+ Δ"), true);
    sbAdd->setToolTip(QStringLiteral("Добавлять полученное значение к предыдущим"));
    sbZero = AddTextButton(*tlbConfig, "sbZero", QStringLiteral("> 0 <"), true);
    sbZero->setToolTip(QStringLiteral("Принять первое значение за ноль"));
    btnL = AddTextButton(*tlbConfig, "btnL", QStringLiteral("L, мм = 57"), false);
    btnV = AddTextButton(*tlbConfig, "btnV", QStringLiteral("V, мл = 10"), false);
    connect(btnL, &QToolButton::clicked, this, GuardedSlot([this](bool) { btnLClick(); }));
    connect(btnV, &QToolButton::clicked, this, GuardedSlot([this](bool) { btnVClick(); }));
}

bool TfmR657::RawCodes() const
{
    return cbInterpol->currentIndex() == kRawCodesItem;
}

void TfmR657::AddValues(std::vector<double>& Values, int Channel, int Flag)
{
    // An empty block has no first element to take as zero, so it passes on unchanged and leaves
    // FFirstBlock armed for the next one; raw codes do the same.
    if (Channel == 0 && !Values.empty() && !RawCodes()) {
        if (FFirstBlock) {
            if (sbZero->isChecked())
                FZeroValue = Values.front();
            // Read before the base call below takes this block, so the last point still predates
            // it.
            if (sbAdd->isChecked() && Line0->count() > 0)
                FAddValue = Line0->y(Line0->count() - 1);
            FFirstBlock = false;
        }
        // With length 57, volume 10, zero 5.7 and offset 2, a reading of 34.2 gives 28.5 * 10 / 57
        // + 2 = 7 ml.
        for (double& v : Values)
            v = (v - FZeroValue) * FSyringeVolume / FSyringeLength + FAddValue;
    }
    TfmCalibratedSensor::AddValues(Values, Channel, Flag);
}

void TfmR657::TakeRange(const QByteArray& Answer, bool Max)
{
    // The calibration session has first claim: an answer it takes does not reach the chart's
    // range.
    if (Max ? Session().TakeMax(Answer) : Session().TakeMin(Answer))
        return;
    if (tmCalibrate->isActive())
        return;
    double value = StrToFloatEx(DeviceText(Answer));
    // Limits are scaled but not shifted by zero or offset: 57 mm becomes 10 ml at the initial
    // settings.
    if (!RawCodes())
        value *= FSyringeVolume / FSyringeLength;
    (Max ? FMaxY : FMinY) = value;
    SetYRange(FMinY, FMaxY);
}

void TfmR657::OnGetMinValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    TakeRange(Answer, false);
    Handled = true;
}

void TfmR657::OnGetMaxValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    TakeRange(Answer, true);
    Handled = true;
}

void TfmR657::RereadRange()
{
    // The stored limits are already scaled, so a new scale needs both again from the device.
    SendCommand("MIN_VALUE=?", 39);
    SendCommand("MAX_VALUE=?", 39);
}

void TfmR657::btnLClick()
{
    const std::optional<QString> text = Prompts().InputBox(LoadStr(20005), QStringLiteral("Введите длину шприца, мм:"),
                                                           QString::number(FSyringeLength));
    if (!text)
        return;
    // Every value is divided by the length: a length below 1 mm would make them infinite or turn
    // their sign, so it keeps the old one, as a text that is no integer does.
    const int length = StrToIntDef(*text, 0);
    if (length >= 1)
        FSyringeLength = length;
    btnL->setText(QStringLiteral("L, мм = ") + QString::number(FSyringeLength));
    RereadRange();
}

void TfmR657::btnVClick()
{
    const auto typed = AskValidated(
        QStringLiteral("Введите объем шприца, мл:"), FormatFloat(QStringLiteral("0.#"), FSyringeVolume),
        [](const QString& text) {
            double volume = 0;
            if (!TryStrToFloatEx(text, volume))
                throw Exception(LoadStr(1010));
            // The typed text travels with the number so that the button shows it as entered.
            return std::make_pair(volume, text);
        },
        eRejectedText::AskAgain);
    if (!typed)
        return;
    FSyringeVolume = typed->first;
    btnV->setText(QStringLiteral("V, мл = ") + typed->second);
    RereadRange();
}

void TfmR657::OnStart()
{
    TfmCalibratedSensor::OnStart();
    FFirstBlock = true;
    FZeroValue = 0;
    FAddValue = 0;
    // These settings feed the conversion, so they stay fixed while blocks arrive.
    for (QToolButton* control : {sbZero, btnL, btnV, sbAdd})
        control->setEnabled(false);
}

void TfmR657::OnStop()
{
    for (QToolButton* control : {sbZero, btnL, btnV, sbAdd})
        control->setEnabled(true);
    TfmCalibratedSensor::OnStop();
}

namespace {
const tSensorWindowRegistration registration("TfmR657", [](IMainServices* main) {
    return std::make_unique<TfmR657>(main);
});
} // namespace
