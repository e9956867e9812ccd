/*
 * Joins a measuring window to its electrode channels and to one calibration session. The
 * constructor builds the session, then the channel set that refers to it, then channel 0, and
 * registers which method takes which answer. Requests that carry a channel digit are answered in
 * the channel, those without one in an open table edit. Runs, export and axis changes are passed
 * to the channel set, mostly after the base class has done its own part.
 */
#include "windows/IonMDIFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "windows/MainServices.h"

#include <QLabel>
#include <QToolBar>
#include <utility>

TfmIonMDI::TfmIonMDI(const tIonChannel::tForm& Channel0, tCalibrationDialect Dialect, IMainServices* mainServices,
                     QWidget* parent)
    : TfmDatMeasureMDI(mainServices, parent)
{
    FFormatY = QStringLiteral("0.0#####");
    tbYAxis->hide();
    // Made before the channel set, which keeps a reference to it and connects its timers.
    FSession = new tCalibrationSession(*this, [this](const QByteArray& c, int n) { SendCommand(c, n); },
                                       std::move(Dialect));
    FChannels = new tIonChannels(*this, *FSession);
    tmCalibrate = FSession->tmCalibrate;
    tmGet = FSession->tmGet;
    tmSet = FSession->tmSet;

    // Channel 0 works directly on the framework's own fields through these references, so both
    // sides see the same limits, caption and units.
    tIonChannel& channel = AddChannel(Channel0, {FMinY, FMaxY, FCaption, FUnits});
    // The framework's single-chart members point at the first channel's objects; they are second
    // names, not copies.
    Plot0 = channel.Plot;
    Line0 = channel.Line;
    LineMarker0 = channel.LineMarker;
    StaticMarker0 = channel.StaticMarker;
    lbData = FChannels->lbData;
    bb0 = FChannels->bb0;

    acToolsCalibrate = alTools->Add(QStringLiteral("acToolsCalibrate"), QStringLiteral("&Калибровка"),
                                    QStringLiteral("Перекалибровать электрод"));
    acToolsCalibrate->OnExecute = [this](QObject* sender) { acToolsCalibrateExecute(sender); };

    using W = TfmIonMDI;
    // These keys have no digit and belong to the table edit. "MIN_VALUE=?" is thus a different
    // request from channel 0's "MIN_VALUE0=?".
    RegisterExact("MIN_VALUE=?", &W::OnGetMinValue);
    RegisterExact("MAX_VALUE=?", &W::OnGetMaxValue);
    RegisterExact("LENGTH", &W::OnGetLength);
    RegisterExact("RAW", &W::OnGetRaw);
    RegisterPrefix("GET", &W::OnGetPoint);
}

TfmIonMDI::~TfmIonMDI() = default;

void TfmIonMDI::AfterConstruction()
{
    TfmDatMeasureMDI::AfterConstruction();
    // Behind every channel's bar, whatever channels the window added.
    QToolBar* band = AddButtonBand(QStringLiteral("tlbCalibrate"));
    band->addAction(acToolsCalibrate);
    if (QWidget* button = band->widgetForAction(acToolsCalibrate))
        button->setObjectName(QStringLiteral("tbCalibrate"));
    AddBand(lbData);
}

tIonChannel& TfmIonMDI::AddChannel(const tIonChannel::tForm& Form, tIonChannel::tFields Fields)
{
    // The window is the channel's QObject parent and deletes it; FChannels only keeps the pointer.
    auto* channel = new tIonChannel(*this, Form, Fields);
    // Asked at the end of each group, so a count edited during a run takes effect with the next
    // group.
    channel->NextCount = [this] { return AverageCount(); };
    FChannels->Add(channel);
    AddBand(channel->tlbChannel);
    // Each channel answers the queries that carry its digit ("MIN_VALUE1=?", "TABLE1=?", ...).
    using tChannelAnswer = void (tIonChannel::*)(const QByteArray&, bool&);
    static const std::pair<const char*, tChannelAnswer> answers[] = {
        {"MIN_VALUE", &tIonChannel::OnGetMinValue}, {"MAX_VALUE", &tIonChannel::OnGetMaxValue},
        {"TABLE", &tIonChannel::OnGetTable},         {"SENSOR", &tIonChannel::OnGetSensor},
        {"CAPTION", &tIonChannel::OnGetCaption},     {"UNITS", &tIonChannel::OnGetUnits}};
    for (const auto& entry : answers) {
        const tChannelAnswer answer = entry.second; // a plain copy: clang 14 cannot capture a structured binding
        // For digit 1 the entry "MIN_VALUE" becomes the key "MIN_VALUE1=?". It has to match the
        // text the channel sends, or the answer finds no handler.
        RegisterExact(entry.first + QByteArray::number(channel->Digit) + "=?",
                      [channel, answer](const QByteArray&, const QByteArray& Answer, bool& Handled) {
                          (channel->*answer)(Answer, Handled);
                      });
    }
    return *channel;
}

void TfmIonMDI::EditTable(int Channel, char Table)
{
    FChannels->EditTable(this->Channel(Channel), Table);
}

// --- answers ------------------------------------------------------------------------------------

void TfmIonMDI::OnGetLength(const QByteArray&, const QByteArray& Answer, bool&)
{
    FChannels->TakeLength(Answer);
}

void TfmIonMDI::OnGetRaw(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // Handled is only ever raised, never cleared: with no edit open the answer stays as unhandled
    // as it came.
    if (FChannels->TakeRaw(Answer))
        Handled = true;
}

void TfmIonMDI::OnGetPoint(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (FChannels->TakePoint(Answer))
        Handled = true;
}

void TfmIonMDI::OnGetMinValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (FChannels->TakeMin(Answer))
        Handled = true;
}

void TfmIonMDI::OnGetMaxValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (FChannels->TakeMax(Answer))
        Handled = true;
}

// --- window operations --------------------------------------------------------------------------

void TfmIonMDI::Init()
{
    TfmDatMeasureMDI::Init();
    // The queries follow the base class's own start-up, and each channel asks for its complete
    // settings.
    for (tIonChannel* c : FChannels->Channels())
        c->Query();
}

void TfmIonMDI::OnStart()
{
    TfmDatMeasureMDI::OnStart();
    SetActionsEnabled(false);
    // Without main services there is nobody to ask, and the run starts anew from FMinX.
    const bool goOn = MainServices() && MainServices()->IsContinueChecked();
    FChannels->Start(goOn, FMinX, FMaxX, AverageCount());
}

void TfmIonMDI::OnStop()
{
    TfmDatMeasureMDI::OnStop();
    SetActionsEnabled(true);
    FChannels->Stop();
}

bool TfmIonMDI::GetValue(int Channel, double& Value)
{
    return FChannels->GetValue(Channel, Value);
}

void TfmIonMDI::AddValues(std::vector<double>& Values, int Channel, int)
{
    // The factor is one millionth: an FFreq of 1000 gives a period of 0.001 per value.
    FChannels->AddValues(Values, Channel, FFreq * 0.001 * 0.001);
}

void TfmIonMDI::ExportData(QStringList& Lines)
{
    FChannels->Export(Lines);
}

void TfmIonMDI::SetXRange(double Min, double Max)
{
    TfmDatMeasureMDI::SetXRange(Min, Max);
    // The stored limits are passed on, not the arguments, so that the channels show the range the
    // base class has settled on.
    FChannels->SetXRange(FMinX, FMaxX);
}

void TfmIonMDI::FormResize()
{
    TfmDatMeasureMDI::FormResize();
    // A resize can arrive before the constructor has made the channel set.
    if (FChannels)
        FChannels->FormResize();
}

void TfmIonMDI::Cleanup()
{
    // The session ends before the base class cleans up, since closing an edit still sends a
    // command through this window. EditTable's exit handler may call End again afterwards, so End
    // has to bear a second call.
    FSession->End();
    TfmDatMeasureMDI::Cleanup();
}
