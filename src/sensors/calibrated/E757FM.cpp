/*
 * Describes a pressure and temperature window to the two-channel base through one static design
 * table and adds the choice of temperature resolution. The constructor registers the answer
 * handler before Init sends its queries. A resolution travels both ways: the sensor's answer sets
 * cbBits through OnGetDsMode, and the user's choice goes out through cbBitsChange.
 */
#include "sensors/calibrated/E757FM.h"
#include "platform/Guard.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "windows/DeviceText.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>

const tTwoChannelDesign& TfmE757::FormDesign()
{
    // Built at the first call and kept for the life of the program. The constructor hands it to
    // the base before this object's own members exist, which is why the function is static.
    static const tTwoChannelDesign design = [] {
        const QString labels = QStringLiteral("###0.##");
        const tTwoChannelAxis pressure{QStringLiteral("P, кПа"), 0, 200, 0, labels};
        const tTwoChannelAxis time{QStringLiteral("t, с"), 0, 20};
        tTwoChannelDesign s;
        s.SelectWord = "SUBCHANNEL";
        s.Views = tTwoChannelDesign::tViews::XYNotebook;
        s.Plots = {{QStringLiteral("PlotPT"), QStringLiteral("LinePT"), QStringLiteral("PT"), pressure,
                    {QStringLiteral("t, °C"), 10, 50, 0, labels}},
                   {QStringLiteral("PlotP"), QStringLiteral("LineP"), QStringLiteral("P"), {QStringLiteral("P, кПа"), 0, 200}, time},
                   {QStringLiteral("PlotT"), QStringLiteral("LineT"), QStringLiteral("T"), {QStringLiteral("t, °C"), 20, 100}, time}};
        s.PageCaptions = {QStringLiteral("P(T)"), QStringLiteral("P(t); T(t)")};
        s.Interpolation = false;
        s.Block = tTwoChannelDesign::tBlock::ShorterQueue;
        s.Channel1Format = QStringLiteral("0.###");
        s.ButtonAction = tTwoChannelDesign::tButton::WriteXY;
        s.Channel1Limits = tTwoChannelDesign::tLimitKeys{QStringLiteral("T_MIN"), -55.0, QStringLiteral("T_MAX"), 120.0};
        return s;
    }();
    return design;
}

TfmE757::TfmE757(IMainServices* mainServices, QWidget* parent) : TfmTwoChannelMDI(FormDesign(), mainServices, parent)
{
    setObjectName(QStringLiteral("fmE757"));
    cbBits = new QComboBox(cbMDI);
    cbBits->setObjectName(QStringLiteral("cbBits"));
    cbBits->addItems({QStringLiteral("9 бит"), QStringLiteral("10 бит"), QStringLiteral("11 бит"), QStringLiteral("12 бит")});
    cbBits->setCurrentIndex(3);
    // In Qt activated comes from the user's choice alone, so the setCurrentIndex in OnGetDsMode
    // does not send the sensor's own answer back to it.
    connect(cbBits, &QComboBox::activated, this, GuardedSlot([this](int) { cbBitsChange(); }));
    AddBand(cbBits);
    FRunControls << cbBits;

    RegisterExact("DS_MODE=?", &TfmE757::OnGetDsMode);
}

void TfmE757::Init()
{
    LogWrite(QStringLiteral("TfmE757::Init Start"));
    // Names TfmDatMeasureMDI directly, so an Init of the two-channel base is passed over and the
    // sequence below stands in its place.
    TfmDatMeasureMDI::Init();
    SendCommand("ADC_REF", 39);
    SendCommand("ADC_DROP", 39);
    // The table of whichever sub-channel the sensor has selected; the interpolation is never
    // asked.
    SendCommand("TABLE=?", 1);
    SendCommand("DS_MODE=?", 1);
    SendCommand("SUBCHANNEL=?", 1);
    // The selection must come before ReadRange, whose queries concern the selected sub-channel.
    // The order 0, 1 is what leaves temperature selected.
    for (int channel : {0, 1}) {
        SelectSubChannel(channel);
        ReadRange();
    }
    LogWrite(QStringLiteral("TfmE757::Init Stop"));
}

void TfmE757::OnGetDsMode(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    const int mode = StrToInt(DeviceText(Answer));
    // An answer of 2 selects "11 бит"; 7 or -1 clears the selection instead of showing a
    // resolution the sensor did not report.
    cbBits->setCurrentIndex(mode >= 0 && mode < cbBits->count() ? mode : -1);
    Handled = true;
}

void TfmE757::cbBitsChange()
{
    SendCommand("DS_MODE=" + QByteArray::number(cbBits->currentIndex()), 0);
}

namespace {
const tSensorWindowRegistration registration("TfmE757", [](IMainServices* main) {
    return std::make_unique<TfmE757>(main);
});
} // namespace
