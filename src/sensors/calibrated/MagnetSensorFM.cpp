#include "sensors/calibrated/MagnetSensorFM.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "sensors/calibrated/RelativeZero.h"
#include "windows/AnswerDispatcher.h"
#include "windows/GuiPause.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QToolBar>
#include <QToolButton>

TfmMagnetSensor::TfmMagnetSensor(IMainServices* mainServices, QWidget* parent)
    : TfmCalibratedSensor(mainServices, parent),
      FMeasure(*this, [this](const QByteArray& key, std::function<void(const QByteArray&, bool&)> handler) {
          // A prefix handler: the answers to "MEASURE=?" and to any MEASURE setting reach it.
          RegisterPrefix(tAnswerDispatcher::RequestPrefix(key),
                         [handler](const QByteArray&, const QByteArray& answer, bool& handled) {
                             handler(answer, handled);
                         });
      })
{
    setObjectName(QStringLiteral("fmMagnetSensor"));
    FFormatY = QStringLiteral("0.00");
    FMinY = -10;
    FMaxY = 10;
    chart::Axis& left = Plot0->leftAxis();
    left.setCaption(QStringLiteral("B"));
    left.setTickCount(11);
    left.setMinMax(FMinY, FMaxY);

    cbMeasure = new QComboBox(cbMDI);
    cbMeasure->setObjectName(QStringLiteral("cbMeasure"));
    AddBand(cbMeasure);
    cbMeasure->hide();

    sbZero = AddTextButton(*AddButtonBand(QStringLiteral("tbZero")), "sbZero", QStringLiteral("> 0 <"), false);
    connect(sbZero, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbZeroClick(); }));

    // Whatever the sensor answers to MEASURE, nothing shows it; the value range is read again.
    tModeSwitchRow measure;
    measure.Combo = cbMeasure;
    measure.Query = "MEASURE=?";
    measure.QueryLength = 1;
    measure.Requeries = {"MIN_VALUE=?", "MAX_VALUE=?"};
    measure.RequeryLength = 39;
    measure.RequeryAfterAnswer = true;
    FMeasure.Add(std::move(measure));
}

void TfmMagnetSensor::Init()
{
    TfmDatCMeasureMDI::Init();
    if (cbInterpol->currentIndex() != kRawCodesItem)
        FMeasure.Query();
}

void TfmMagnetSensor::OnStart()
{
    TfmCalibratedSensor::OnStart();
    FMeasure.SetEnabled(false);
    sbZero->setEnabled(false);
}

void TfmMagnetSensor::OnStop()
{
    FMeasure.SetEnabled(true);
    sbZero->setEnabled(true);
    TfmCalibratedSensor::OnStop();
}

void TfmMagnetSensor::sbZeroClick()
{
    SendCommand("ZERO", 0);
    if (FModelCode == QLatin1String("D956"))
        GuiPause(kD956ZeroPauseMs, QPointer<QObject>(this));
}

namespace {
const tSensorWindowRegistration registration("TfmMagnetSensor", [](IMainServices* main) {
    return std::make_unique<TfmMagnetSensor>(main);
});
} // namespace
