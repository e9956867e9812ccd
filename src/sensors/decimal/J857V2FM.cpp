/*
 * Shows one channel either as triggered sweeps of converter codes or as a running level over time.
 * The dialog's fields hold the sensor's settings: answers are written into them, SendProperties
 * sends them, and PacketSize reads the sweep length back from the text. FollowLevel brings
 * captions, limits and tools in line with the mode, while AddValues chooses between appending
 * level points and collecting codes in FSamples until a sweep is complete. The time axis of a
 * sweep needs both packet size and period, so SetSweepAxis runs after a change of either.
 */
#include "sensors/decimal/J857V2FM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/decimal/J857_ParamsFM.h"
#include "services/AppBus.h"
#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "windows/DeviceText.h"
#include "windows/LevelSwitch.h"
#include "windows/MarkerReadout.h"
#include "windows/MarkerSet.h"
#include "windows/RememberedControls.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

namespace {

const tSensorWindowRegistration registration("TfmJ857V2", [](IMainServices* main) {
    return std::make_unique<TfmJ857V2>(main);
});

constexpr double CodeSpan = 4095.0;

// The captions of the two modes.
const QString OscillogramX = QStringLiteral("t, мс");
const QString OscillogramY = QStringLiteral("Значение");
const QString IntegratingX = QStringLiteral("t, c");
const QString IntegratingY = QStringLiteral("д Б");

} // namespace

TfmJ857V2::TfmJ857V2(IMainServices* mainServices, QWidget* parent) : TfmDatChartMDI(mainServices, parent)
{
    FMinX = 0;
    FMaxX = 20;
    FMinY = -0.5;
    FMaxY = 0.5;
    FTakesValueRange = true;
    FMarkerButton = true;

    BuildChart(OscillogramY, OscillogramX);
    Plot0->bottomAxis().setTickCount(11);
    for (chart::Axis* a : {&Plot0->leftAxis(), &Plot0->bottomAxis()}) {
        a->setGridVisible(true);
        a->setGridPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
    }
    Line0->setPointsVisible(true);
    ZeroLine0 = &Plot0->addMarker(QStringLiteral("ZeroLine0"), chart::Orientation::Horizontal,
                                  chart::MarkerRole::LevelStatic);
    ZeroLine0->setPen(QPen(Qt::gray, 2));
    // Drawn before the curve, so that the curve stays visible where the two cross.
    ZeroLine0->setDrawnAfterSeries(false);
    ZeroLine0->setPosition(0);
    ZeroLine0->setVisible(true);

    tbXAxis->hide();
    tbYAxis->hide();
    edAVG->hide();
    sbMarker->show();
    FRunMarkers = {hLineMarker0, hStaticMarker0};
    SetMouseForm(std::make_unique<tScopeMouseForm>());
    // The button writes the vertical markers' readings only.
    disconnect(bb0, &QToolButton::clicked, Markers, nullptr);
    // With the marker set's own slot still connected, one press would run both that slot and
    // bb0Click.
    connect(bb0, &QToolButton::clicked, this, GuardedSlot([this] { bb0Click(); }));

    sbLevel = AddTextButton(*AddButtonBand(QStringLiteral("tbLevel")), "sbLevel", QStringLiteral("Интегрирование"), true);
    connect(sbLevel, &QToolButton::clicked, this, GuardedSlot([this] { sbLevelClick(); }));
    FOwnControls.append(sbLevel);

    acToolsProperties = alTools->Add(QStringLiteral("acToolsProperties"), QStringLiteral("&Настройки..."),
                                     QStringLiteral("Настроить параметры датчика"));
    acToolsProperties->OnExecute = [this](QObject* sender) { acToolsPropertiesExecute(sender); };
    tbToolsProperties = PutFirstInToolBar(acToolsProperties, QStringLiteral("tbToolsProperties"));

    // Created before the answer handlers below are registered, because they write straight into
    // its fields.
    FParams = new TfmJ857_Params(this);

    RegisterExact("DIRECTION=?", &TfmJ857V2::OnGetDirection);
    RegisterExact("PACKET_SIZE=?", &TfmJ857V2::OnGetPacketSize);
    RegisterExact("HISTORY_SIZE=?", &TfmJ857V2::OnGetHistorySize);
    RegisterExact("START_LEVEL=?", &TfmJ857V2::OnGetStartLevel);
    RegisterExact("START_CHANNEL=?", &TfmJ857V2::OnGetStartChannel);
    // The switch gets FollowLevel as a callback, so it can bring the window in line itself;
    // sbLevelClick also calls it directly after sending the mode.
    FLevel = std::make_unique<tLevelSwitch>(
        *this, *sbLevel,
        [this](const QByteArray& key, std::function<void(const QByteArray&, bool&)> handler) {
            RegisterPrefix(key, [handler](const QByteArray&, const QByteArray& answer, bool& handled) { handler(answer, handled); });
        },
        [this] { FollowLevel(); });
}

TfmJ857V2::~TfmJ857V2() = default;

void TfmJ857V2::Cleanup()
{
    // The null pointer tells PacketSize, AddValues and the settings action that the dialog is
    // gone.
    delete FParams;
    FParams = nullptr;
    TfmDatChartMDI::Cleanup();
}

bool TfmJ857V2::Integrating() const
{
    return FLevel && FLevel->Integrating();
}

std::optional<int> TfmJ857V2::PacketSize() const
{
    if (!FParams)
        return std::nullopt;
    // Empty or unreadable text becomes 0 and counts, like zero and negative numbers, as no packet
    // size. Callers can therefore divide by the result and use it as a length.
    const int p = StrToIntDef(FParams->lbePacketSize->text(), 0);
    return p > 0 ? std::optional<int>(p) : std::nullopt;
}

// --- set-up -------------------------------------------------------------------------------------

void TfmJ857V2::Init()
{
    SendCommand("PACKET_SIZE=?", 39);
    TfmDatChartMDI::Init();
    // Again, now that the period is known, so that the time axis is right.
    for (const char* query : {"PACKET_SIZE=?", "HISTORY_SIZE=?", "START_LEVEL=?"})
        SendCommand(query, 39);
    for (const char* query : {"DIRECTION=?", "LEVEL=?", "START_CHANNEL=?"})
        SendCommand(query, 1);
}

void TfmJ857V2::SetSweepAxis()
{
    // While integrating the axis is in seconds and does not depend on the packet.
    if (Integrating())
        return;
    const std::optional<int> p = PacketSize();
    if (!p)
        return;
    FMinX = 0;
    // The product is formed in 64 bits, since 100000 samples of 50000 us already exceed 32 bits.
    // The division drops fractions: 1024 * 100 / 1000 gives 102 ms.
    FMaxX = double((static_cast<long long>(*p) * FFreq) / 1000);
    Line0->xAxis().setMinMax(FMinX, FMaxX);
}

void TfmJ857V2::FollowLevel()
{
    // Each SendCommand below may end with the window destroyed, so self is checked after both
    // before a member or an axis is used again.
    const QPointer<TfmJ857V2> self(this);
    const bool down = Integrating();
    chart::Axis& bottom = Line0->xAxis();
    chart::Axis& left = Line0->yAxis();
    if (down) {
        bottom.setCaption(IntegratingX);
        left.setCaption(IntegratingY);
        FMinX = 0;
        FMaxX = 20;
    } else {
        bottom.setCaption(OscillogramX);
        // Without a usable packet size the X limits stay as they were.
        if (const std::optional<int> p = PacketSize()) {
            FMinX = 0;
            FMaxX = double((static_cast<long long>(*p) * FFreq) / 1000);
        }
        left.setCaption(OscillogramY);
    }
    // This method does not set the Y limits of the new mode itself. The sensor is asked for them
    // first, and the left axis is set from FMinY and FMaxY at the end.
    SendCommand("MIN_VALUE=?", 39);
    if (!self)
        return;
    SendCommand("MAX_VALUE=?", 39);
    if (!self)
        return;
    tbXAxis->setVisible(down);
    tbYAxis->setVisible(down);
    bottom.setMinMax(FMinX, FMaxX);
    left.setMinMax(FMinY, FMaxY);
}

void TfmJ857V2::sbLevelClick()
{
    const QPointer<TfmJ857V2> self(this);
    // If the mode was not sent, the curve and the read-outs stay as they are.
    if (!FLevel->SendMode())
        return;
    FollowLevel();
    if (!self)
        return;
    // The old points belong to the other mode, with milliseconds instead of seconds or the
    // reverse, and cannot share an axis with new ones.
    Line0->clear();
    stbData->clearMessage();
    Markers->SetLabel(QString());
    lbData->hide();
}

void TfmJ857V2::SetXRange(double Min, double Max)
{
    // A range from outside counts only while integrating; the sweep's X axis follows from packet
    // size and period.
    if (Integrating())
        TfmDatChartMDI::SetXRange(Min, Max);
}

void TfmJ857V2::SetYRange(double Min, double Max)
{
    if (Integrating())
        TfmDatChartMDI::SetYRange(Min, Max);
}

void TfmJ857V2::acToolsFreqExecute(QObject* Sender)
{
    const QPointer<TfmJ857V2> self(this);
    TfmDatChartMDI::acToolsFreqExecute(Sender);
    // The action may have changed the period, on which the length of the sweep depends.
    if (self)
        SetSweepAxis();
}

void TfmJ857V2::acToolsPropertiesExecute(QObject*)
{
    const QPointer<TfmJ857V2> self(this);
    TfmJ857_Params& fm = *FParams;
    tRememberedControls kept;
    // Recorded before the dialog opens, so that cancelling puts these five controls back to the
    // settings in force.
    kept.Text(fm.lbePacketSize).Text(fm.lbeHistory).Text(fm.lbeStartLevel).Index(fm.cbDirection).Index(fm.cbMode);
    const bool ok = kept.ExecDialog(fm);
    // The dialog runs its own event loop, in which the window can be destroyed or cleaned up. In
    // both cases fm refers to a deleted object and must not be used.
    if (!self || !FParams)
        return;
    if (!ok) {
        // The restored mode decides again which trigger fields are open.
        FParams->cbModeChange();
        return;
    }
    SendProperties();
}

void TfmJ857V2::SendProperties()
{
    const TfmJ857_Params& fm = *FParams;
    SendCommand("PACKET_SIZE=" + DeviceBytes(fm.lbePacketSize->text()), 0);
    SendCommand("HISTORY_SIZE=" + DeviceBytes(fm.lbeHistory->text()), 0);
    // The level in relative units as a converter code: -0.5 is code 0, 0.5 code 4095. A level out
    // of that span is sent as its end and shown so.
    const double x = (StrToFloatEx(fm.lbeStartLevel->text()) + 0.5) * CodeSpan;
    // Level 0.25 gives x = 0.75 * 4095 = 3071.25 and code 3071. Level 0.6 gives 4504.5, sent as
    // 4095 and shown as 0.5; level -0.6 gives -409.5, sent as 0 and shown as -0.5.
    int code = 0;
    if (x > CodeSpan) {
        code = int(CodeSpan);
        fm.lbeStartLevel->setText(FloatToStr(0.5));
    } else if (x >= -0.5) {
        // Cutting towards zero turns an x just below zero, such as -0.3, into code 0 and not -1.
        code = int(std::trunc(x));
    } else {
        fm.lbeStartLevel->setText(FloatToStr(-0.5));
    }
    SendCommand("START_LEVEL=" + QByteArray::number(code), 0);
    SendCommand(fm.cbMode->currentIndex() == 0 ? "START_CHANNEL=N" : "START_CHANNEL=0", 0);
    // Index -1, which OnGetDirection sets for an unknown answer, is sent as "U".
    SendCommand(fm.cbDirection->currentIndex() == 1 ? "DIRECTION=D" : "DIRECTION=U", 0);
    SendCommand("MIN_FREQ=?", 39);
    SendCommand("MAX_FREQ=?", 39);
    SetSweepAxis();
}

// --- answers ------------------------------------------------------------------------------------

void TfmJ857V2::OnGetDirection(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // An empty answer has no first character to read; like an unknown letter it clears the
    // selection.
    const char first = Answer.isEmpty() ? '\0' : Answer.at(0);
    FParams->cbDirection->setCurrentIndex(first == 'D' ? 1 : first == 'U' ? 0 : -1);
    Handled = true;
}

void TfmJ857V2::OnGetPacketSize(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FParams->lbePacketSize->setText(DeviceText(Answer));
    // Must follow setText, because the sweep length is read back from that field.
    SetSweepAxis();
    Handled = true;
}

void TfmJ857V2::OnGetHistorySize(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FParams->lbeHistory->setText(DeviceText(Answer));
    Handled = true;
}

void TfmJ857V2::OnGetStartLevel(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // A code that cannot be read is shown as the middle of the range.
    const int code = StrToIntDef(DeviceText(Answer), 2048);
    // The reverse of the conversion in SendProperties: code 0 gives -0.5, code 4095 gives 0.5, and
    // the middle code 2048 comes out as about 0.0001, not exactly 0.
    FParams->lbeStartLevel->setText(FormatFloat(QStringLiteral("0.0000"), code / CodeSpan - 0.5));
    Handled = true;
}

void TfmJ857V2::OnGetStartChannel(const QByteArray&, const QByteArray& Answer, bool&)
{
    // "N": untriggered; a channel: triggered. The answer stays open to other handlers.
    FParams->cbMode->setCurrentIndex(Answer.startsWith('N') ? 0 : 1);
    FParams->cbModeChange();
}

// --- runs ---------------------------------------------------------------------------------------

void TfmJ857V2::OnStart()
{
    // Reset for each run, so that every run without a sweep length logs its dropped codes once and
    // not with each block.
    FDropLogged = false;
    TfmDatChartMDI::OnStart();
    // Markers from earlier use are hidden and put back to 0, so that their old readings do not
    // carry over into the new run.
    for (chart::LineMarker* m : {LineMarker0, hLineMarker0, StaticMarker0, hStaticMarker0}) {
        m->setVisible(false);
        m->setPosition(0);
        m->setTag(0);
    }
}

void TfmJ857V2::OnStop()
{
    // An unfinished sweep is thrown away; its codes would otherwise shift the first sweep of the
    // next run.
    FSamples.clear();
    TfmDatChartMDI::OnStop();
}

void TfmJ857V2::AddValues(std::vector<double>& Values, int Channel, int)
{
    if (Channel != 0 || !Line0)
        return;
    if (Integrating()) {
        const double period = FFreq * 0.000001;
        // The times are worked out before anything is added, so count() stays fixed in the loop.
        // With 200 points present and a period of 1000 us, the block starts at 0.2 s.
        std::vector<double> xs(Values.size());
        for (size_t i = 0; i < Values.size(); ++i)
            xs[i] = double(Line0->count() + int(i)) * period;
        Line0->addXY(xs, Values);
        if (Line0->count() > 0)
            AutoScaleX(Line0, Line0->x(Line0->count() - 1));
    } else if (const std::optional<int> p = PacketSize()) {
        AddCodes(Values, *p);
    } else if (!Values.empty() && !FDropLogged) {
        FDropLogged = true;
        LogWrite(QStringLiteral("TfmJ857V2::AddValues: no sweep length (PACKET_SIZE \"%1\"), codes dropped")
                     .arg(FParams ? FParams->lbePacketSize->text() : QString()));
    }
    if (Line0->count() > 0)
        AutoScaleY(Line0, Line0->y(Line0->count() - 1));
}

void TfmJ857V2::AddCodes(const std::vector<double>& Codes, int P)
{
    FSamples.insert(FSamples.end(), Codes.begin(), Codes.end());
    const size_t n = size_t(P);
    // The codes wait for later blocks, and the last sweep stays on the screen meanwhile.
    if (FSamples.size() < n)
        return;
    // Every complete sweep would replace the one before it within this block: only the newest
    // is drawn, the older ones are passed over whole.
    const size_t sweeps = FSamples.size() / n;
    // With P = 1024 and 2500 codes waiting there are 2 whole sweeps: codes 1024 to 2047 are drawn,
    // 2048 are erased and 452 remain as the start of the next sweep.
    const auto first = FSamples.begin() + std::ptrdiff_t((sweeps - 1) * n);
    std::vector<double> xs(n), ys(n);
    const double period = FFreq * 0.001;
    for (size_t i = 0; i < n; ++i) {
        xs[i] = double(i) * period;
        ys[i] = first[std::ptrdiff_t(i)] / CodeSpan - 0.5;
    }
    // Erasing makes the iterator first invalid, so the codes must have been copied into ys before.
    // Removing whole sweeps only keeps the rest aligned with the start of a sweep.
    FSamples.erase(FSamples.begin(), FSamples.begin() + std::ptrdiff_t(sweeps * n));
    Line0->clear();
    Line0->addXY(xs, ys);
}

void TfmJ857V2::ExportData(QStringList& Lines)
{
    // The heading takes the current X caption, so the exported unit fits the mode, milliseconds or
    // seconds.
    ExportAllPoints(Lines, XCaption() + QStringLiteral("\tУровень"));
}

void TfmJ857V2::bb0Click()
{
    WriteMarkerReadings(tMarkerSet::ValueOf(*LineMarker0), tMarkerSet::ValueOf(*StaticMarker0),
                        tChartSeriesView(*Line0), true);
    // Sent after the readings have been written, with this window's Tag() in the message.
    AppBus::Post(WM_MARKERS_SYNC, Tag(), 0);
}
