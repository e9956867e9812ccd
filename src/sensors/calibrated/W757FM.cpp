/*
 * Shows five quantities of one sensor on a common percentage axis. Each record in FRecords keeps a
 * quantity's limits, texts, averaging and curve; curves hold percentages, which are turned back
 * into units for read-outs and export. Selecting a sub-channel directs the answers that follow
 * into the current record, so the selection must come first. During a run AddValues averages
 * incoming values and PlaceGroup puts the means on the curves as the mode requires. The check list
 * and FAbscissa decide what is drawn and listed, and FListUpdating keeps changes made by code from
 * re-entering the list's handler.
 */
#include "sensors/calibrated/W757FM.h"
#include "platform/Action.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"
#include "windows/AnswerDispatcher.h"
#include "windows/AskValidated.h"
#include "windows/CalibrationSession.h"
#include "windows/DeviceText.h"
#include "windows/LegendBox.h"
#include "windows/PreProcessSetupFM.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QListWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// AddValues takes this channel as the end of a round: its mean uses up a pending point request,
// and its arrival refreshes the read-outs.
constexpr int kLast = TfmW757::kQuantities - 1;
// An index into FRecords, so it depends on the order of the AddRecord calls in the constructor.
constexpr int kIlluminance = 3;
// The interpolation items of the window (it has no "АЦП (с калибровкой)").
constexpr int kLinear = 0;
constexpr int kSpline = 1;
constexpr int kAdc = 2;

// The mode list; modes 3 and 4 plot against another quantity.
enum eMode { mdTime = 0, mdPress = 1, mdTyped = 2, mdXY = 3, mdXYPress = 4 };

// In these modes the last point of a curve is rewritten by new means until the user asks for
// another point. The answer also decides whether the point buttons work during a run and whether
// the points are drawn.
bool TakesPoints(int mode)
{
    return mode == mdPress || mode == mdTyped || mode == mdXYPress;
}

// The line must have a point, since an empty one would give index -1; PlaceGroup deals with the
// empty case before it calls this.
void ReplaceLast(chart::Series& line, double x, double y)
{
    line.replaceXY(line.count() - 1, x, y);
}

} // namespace

// Linear example: 45 within -20..110 is 65 of 130, so 50 %. The logarithmic scale ignores Min and
// runs from 1 at 0 % to Max at 100 %: with Max 200000, a value of 1000 gives 6.91 / 12.21, about
// 56.6 %.
double ToPercent(double Value, double Min, double Max, bool Logarithmic)
{
    if (Logarithmic) {
        // A maximum of 1 would make the divisor zero and a smaller positive one would reverse the
        // scale. A NaN fails the comparison and is caught here too.
        if (!(Max > 1) || !std::isfinite(Max))
            return 0;
        // Zero and negative values have no usable logarithm, so they are placed next to 0 %.
        const double l = Value > 1e-6 ? std::log(Value) : 1e-6;
        return l * 100 / std::log(Max);
    }
    if (!(Max != Min) || !std::isfinite(Max - Min))
        return 0;
    return (Value - Min) * 100 / (Max - Min);
}

// Undoes ToPercent: 50 % of -20..110 is 45 again, and on the logarithmic scale 0 % is 1 and 100 %
// is Max. The same range tests apply, but an unusable range gives Min here, where ToPercent gives
// 0.
double FromPercent(double Percent, double Min, double Max, bool Logarithmic)
{
    if (Logarithmic) {
        if (!(Max > 1) || !std::isfinite(Max))
            return Min;
        return std::exp(Percent * std::log(Max) / 100);
    }
    if (!(Max != Min) || !std::isfinite(Max - Min))
        return Min;
    return Min + Percent * (Max - Min) / 100;
}

QString tMultiSensorInfo::Quantity() const
{
    return Units.isEmpty() ? Caption : Caption + QStringLiteral(", ") + Units;
}

// Starts from the fixed name given to AddRecord, while Quantity starts from the caption the sensor
// reported. Without units neither adds a comma.
QString tMultiSensorInfo::NameWithUnits() const
{
    return Units.isEmpty() ? Name : Name + QStringLiteral(", ") + Units;
}

TfmW757::TfmW757(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmW757"));
    // Has to come first: the records below need Line1 to Line4, and the lists filled at the end
    // are created there.
    BuildForm();

    // The exact entry serves the question, whose number is in the answer; the prefix entry serves
    // a selection, whose number is in the request.
    RegisterExact("SRC_CHANNEL=?", &TfmW757::OnGetSrcChannel);
    RegisterPrefix("SRC_CHANNEL", &TfmW757::OnSrcChannel);
    // Behind the framework's entries of these keys; the overrides take them there already, so
    // these run only for an answer left unhandled.
    RegisterExact("MIN_VALUE=?", &TfmW757::OnGetMinValue);
    RegisterExact("MAX_VALUE=?", &TfmW757::OnGetMaxValue);
    RegisterExact("CAPTION=?", &TfmW757::OnGetCaption);
    RegisterExact("UNITS=?", &TfmW757::OnGetUnits);

    // A record's position is also its sub-channel number, its row in chList and its item in
    // cbChannel, so the order of these calls is part of the protocol. The limits are starting
    // values that the sensor's own replace.
    FRecords.reserve(kQuantities);
    AddRecord(QStringLiteral("Температура"), -20, 110, Line0, Qt::red);
    AddRecord(QStringLiteral("Давление"), 0, 200, Line1, Qt::blue);
    AddRecord(QStringLiteral("Кислотность (pH)"), 0, 12, Line2, QColor(0, 128, 0));
    AddRecord(QStringLiteral("Освещенность"), 0, 200000, Line3, QColor(255, 0, 255));
    AddRecord(QStringLiteral("Отн. влажность"), 0, 100, Line4, QColor(128, 128, 0));
    FRecords[kIlluminance].Logarithmic = true;
    lb0 = FRecords[0].Label;
    lb1 = FRecords[1].Label;
    lb2 = FRecords[2].Label;
    lb3 = FRecords[3].Label;
    lb4 = FRecords[4].Label;

    // Setting up an item raises itemChanged. Without the flag the first item would start
    // chListClickCheck while the later rows do not exist, and it would use null items.
    FListUpdating = true;
    cbChannel->clear();
    chList->clear();
    for (const tMultiSensorInfo& r : FRecords) {
        cbChannel->addItem(r.Name);
        auto* item = new QListWidgetItem(r.Name, chList);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Checked);
    }
    FListUpdating = false;
    cbChannel->setCurrentIndex(FSubChannel);
}

void TfmW757::BuildForm()
{
    // The chart moves onto the first page of pcMain; the values get the second.
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsChart = new QWidget(pcMain);
    tsChart->setObjectName(QStringLiteral("tsChart"));
    tsData = new QWidget(pcMain);
    tsData->setObjectName(QStringLiteral("tsData"));
    pcMain->addTab(tsChart, QStringLiteral("Зависимость от времени"));
    pcMain->addTab(tsData, QStringLiteral("Показания"));

    chList = new QListWidget(this);
    chList->setObjectName(QStringLiteral("chList"));
    chList->setFlow(QListView::LeftToRight);
    chList->setWrapping(true);
    chList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chList->setFixedHeight(chList->fontMetrics().height() + 10);
    // itemChanged is raised for changes made by code as well as by the user, and for flags as well
    // as check marks, hence the test of FListUpdating.
    connect(chList, &QListWidget::itemChanged, this, GuardedSlot([this](QListWidgetItem*) {
                if (!FListUpdating)
                    chListClickCheck();
            }));

    // The chart itself is moved, not replaced, so the base's pointer to Plot0 stays valid. It
    // leaves the old layout before it gets its new parent.
    ClientLayout()->removeWidget(Plot0);
    auto* chart = new QVBoxLayout(tsChart);
    chart->setContentsMargins(0, 0, 0, 0);
    Plot0->setParent(tsChart);
    chart->addWidget(Plot0);
    ClientLayout()->addWidget(chList);
    FPagesRow = new QHBoxLayout;
    FPagesRow->setContentsMargins(0, 0, 0, 0);
    FPagesRow->addWidget(pcMain, 1);
    ClientLayout()->addLayout(FPagesRow, 1);

    vleData = new tValueListEditor(tsData);
    vleData->setObjectName(QStringLiteral("vleData"));
    vleData->horizontalHeader()->hide();
    vleData->verticalHeader()->hide();
    vleData->verticalHeader()->setDefaultSectionSize(40);
    vleData->horizontalHeader()->setStretchLastSection(true);
    vleData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* data = new QVBoxLayout(tsData);
    data->setContentsMargins(0, 0, 0, 0);
    data->addWidget(vleData);
    tsData->installEventFilter(this);

    // The percentages of every quantity share the left axis.
    FMinY = 0;
    FMaxY = 100;
    chart::Axis& left = Plot0->leftAxis();
    left.setCaption(QString());
    left.setTickCount(11);
    left.setMinMax(0, 100);
    Plot0->setOnDrawEnd([this](QPainter& painter, QRect field) { Plot0DrawEnd(painter, field); }, true);
    Plot0->setOnMouseUp([this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
        Guard([&] { Plot0MouseUp(button, pos); });
    });
    Line1 = &Plot0->addSeries(QStringLiteral("Line1"));
    Line2 = &Plot0->addSeries(QStringLiteral("Line2"));
    Line3 = &Plot0->addSeries(QStringLiteral("Line3"));
    Line4 = &Plot0->addSeries(QStringLiteral("Line4"));

    sbSetPoint = new QToolButton(tbMDI);
    sbSetPoint->setObjectName(QStringLiteral("sbSetPoint"));
    sbSetPoint->setToolTip(QStringLiteral("Добавить точку на график"));
    sbSetPoint->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    sbDropPoint = new QToolButton(tbMDI);
    sbDropPoint->setObjectName(QStringLiteral("sbDropPoint"));
    sbDropPoint->setToolTip(QStringLiteral("Удалить последнюю точку"));
    sbDropPoint->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    for (QToolButton* b : {sbSetPoint, sbDropPoint}) {
        b->setEnabled(false);
        tbMDI->addWidget(b);
    }
    connect(sbSetPoint, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbSetPointClick(); }));
    connect(sbDropPoint, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbDropPointClick(); }));

    cbChannel = AddSwitchCombo("cbChannel", {});
    // activated is raised by a user's choice and not by setCurrentIndex. That lets OnSrcChannel
    // update the box without sending the same selection again.
    connect(cbChannel, &QComboBox::activated, this, GuardedSlot([this](int) { cbChannelChange(); }));
    // The mode the list showed is remembered as a choice begins, so a refused change can go back.
    auto* mode = new tChoiceCombo(cbMDI);
    mode->OnChoiceStart = [this] { cbModeDropDown(); };
    cbMode = mode;
    cbMode->setObjectName(QStringLiteral("cbMode"));
    cbMode->addItems({QStringLiteral("Зависимость от времени"), QStringLiteral("Ввод данных по нажатию"),
                      QStringLiteral("Ввод абсциссы вручную"), QStringLiteral("Зависимость одного от другого "),
                      QStringLiteral("Зависимость одного от другого (по нажатию)")});
    cbMode->setCurrentIndex(mdTime);
    cbMode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(cbMode, &QComboBox::activated, this, GuardedSlot([this](int) { cbModeChange(); }));
    AddBand(cbMode);

    // In a low window the pages' tabs give their row to the chart: this button turns to the values
    // and back instead.
    FPagesBand = AddButtonBand(QStringLiteral("tbPages"));
    sbData = AddTextButton(*FPagesBand, "sbData", QStringLiteral("Показания"), true);
    FPagesBand->hide();
    connect(sbData, &QToolButton::toggled, this, [this](bool on) { pcMain->setCurrentWidget(on ? tsData : tsChart); });
    // The two connections call each other, but setting a state that already holds raises no
    // signal, so the exchange ends after one turn.
    connect(pcMain, &QTabWidget::currentChanged, this, [this](int) { sbData->setChecked(pcMain->currentWidget() == tsData); });

    // Items are taken from the end until three remain, so the numbers 0 to 2 used for the
    // interpolations keep their meaning.
    while (cbInterpol->count() > kAdc + 1)
        cbInterpol->removeItem(cbInterpol->count() - 1);
    tbYAxis->hide();
    stbData->setMinimumHeight(stbData->fontMetrics().height() + 8);
    // The row belongs to the coloured read-outs of the quantities; the one-value status texts of
    // the calibrated windows (a percentage under the shared axis' caption) would be drawn over them.
    connect(stbData, &QStatusBar::messageChanged, this, [this](const QString& message) {
        // clearMessage raises messageChanged again with an empty text; the test ends the recursion
        // there.
        if (!message.isEmpty())
            stbData->clearMessage();
    });
}

void TfmW757::AddRecord(const QString& Name, double Min, double Max, chart::Series* Line, const QColor& Color)
{
    tMultiSensorInfo r;
    r.Name = Name;
    r.Min = Min;
    r.Max = Max;
    r.Line = Line;
    Line->setPen(QPen(Color, 2));
    Line->setPointPen(QPen(Color));
    Line->setPointBrush(QBrush(Color));
    Line->setPointShape(chart::PointShape::Ellipse);
    Line->setPointsVisible(false);
    // The first curve stays visible and the others wait until chListClickCheck applies the check
    // marks at the end of Init.
    if (Line != Line0)
        Line->setShown(false);
    r.Label = new QLabel(stbData);
    // The size before push_back is the index of this record, so the labels become lb0 to lb4.
    r.Label->setObjectName(QStringLiteral("lb") + QString::number(FRecords.size()));
    QPalette palette = r.Label->palette();
    palette.setColor(QPalette::WindowText, Color);
    r.Label->setPalette(palette);
    r.Label->hide();
    FRecords.push_back(std::move(r));
}

void TfmW757::Init()
{
    // The calibrated windows' own connect-time queries speak for one quantity; this sensor is
    // asked per sub-channel below.
    TfmDatMeasureMDI::Init();
    FListUpdating = true;
    for (int i = 0; i < kQuantities; ++i) {
        // OnSrcChannel reacts to this selection by querying the sub-channel and filling its
        // record, which is why HasTable is read after the command. The loop ends with the last
        // quantity selected.
        SendCommand("SRC_CHANNEL=" + QByteArray::number(i), 0);
        if (cbInterpol->currentIndex() == kLinear)
            SetItemState(i, true, true);
        else if (cbInterpol->currentIndex() == kAdc)
            SetItemState(i, FRecords[size_t(i)].HasTable, FRecords[size_t(i)].HasTable);
    }
    FListUpdating = false;
    chListClickCheck();
}

// "2" gives 2; an empty text or "?" gives no number, and the callers then leave the answer
// unhandled; "7" is a number without a record and raises the exception.
std::optional<int> TfmW757::SubChannelNumber(const QString& Text)
{
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    if (n < 0 || n >= kQuantities)
        throw Exception(QStringLiteral("Unknown SubChannel"));
    return n;
}

void TfmW757::OnSrcChannel(const QByteArray& Request, const QByteArray&, bool& Handled)
{
    const qsizetype eq = Request.indexOf('=');
    // From "SRC_CHANNEL=3" this takes "3". A request without '=' yields an empty text and so no
    // number.
    const std::optional<int> n = SubChannelNumber(eq < 0 ? QString() : QString::fromLatin1(Request.mid(eq + 1)));
    if (!n)
        return;
    // Must be set before the queries, because their handlers write into the record of the current
    // sub-channel.
    FSubChannel = *n;
    // '?' marks a table not reported. The mark is tested straight after the query, so this relies
    // on SendCommand having delivered the answer by the time it returns. If the mark is still
    // there, the converter's values are asked for instead.
    FTable = '?';
    for (const char* query : {"MIN_VALUE=?", "MAX_VALUE=?", "CAPTION=?", "UNITS=?"})
        SendCommand(query, 39);
    SendCommand("TABLE=?", 1);
    if (FTable == '?') {
        SendCommand("ADC_REF", 39);
        SendCommand("ADC_DROP", 39);
    }
    tMultiSensorInfo& r = Current();
    r.Table = FTable;
    r.HasTable = FTable != '?';
    Handled = true;
    cbChannel->setCurrentIndex(FSubChannel);
    SetCalibrationEnabled(r.HasTable);
}

void TfmW757::OnGetSrcChannel(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    const std::optional<int> n = SubChannelNumber(DeviceText(Answer));
    if (!n)
        return;
    // The sensor is already on this sub-channel, so no selection is sent; the window just adopts
    // the number and asks for its details.
    FSubChannel = *n;
    for (const char* query : {"MIN_VALUE=?", "MAX_VALUE=?", "CAPTION=?", "ADC_REF", "ADC_DROP", "UNITS=?"})
        SendCommand(query, 39);
    SendCommand("MODE=?", 1);
    SendCommand("TABLE=?", 1);
    Handled = true;
    cbChannel->setCurrentIndex(FSubChannel);
}

void TfmW757::SetRangeEnd(const QByteArray& Request, const QByteArray& Answer, bool Max)
{
    tMultiSensorInfo& r = Current();
    const double value =
        AnswerNumber(Max ? QStringLiteral("TfmW757::OnGetMaxValue") : QStringLiteral("TfmW757::OnGetMinValue"), Request, Answer);
    (Max ? r.Max : r.Min) = value;
    // The legend is rebuilt for either limit from both stored ones, for instance " Температура
    // [-20 .. 110]", so between the two answers it can show a new minimum beside the former
    // maximum. Points already on the curve keep their percentages and are read back with the new
    // limits.
    r.Line->setLegend(QStringLiteral(" ") + r.Name + QStringLiteral(" [") + FormatFloat(r.Format, r.Min) +
                      QStringLiteral(" .. ") + FormatFloat(r.Format, r.Max) + QLatin1Char(']'));
}

void TfmW757::OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    // The calibration session is offered the answer first; when it takes it, the record's limit
    // stays unchanged.
    if (!Session().TakeMin(Answer))
        SetRangeEnd(Request, Answer, false);
    Handled = true;
}

void TfmW757::OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    if (!Session().TakeMax(Answer))
        SetRangeEnd(Request, Answer, true);
    Handled = true;
}

void TfmW757::OnGetCaption(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    Current().Caption = DeviceText(Answer);
    Handled = true;
}

void TfmW757::OnGetUnits(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    Current().Units = DeviceText(Answer);
    // The left axis carries all quantities as percentages, so it gets a general name and not these
    // units. With the spline interpolation the caption is left as it is.
    if (cbInterpol->currentIndex() == kLinear)
        Plot0->leftAxis().setCaption(QStringLiteral("Показания"));
    else if (cbInterpol->currentIndex() == kAdc)
        Plot0->leftAxis().setCaption(QStringLiteral("Значение"));
    Handled = true;
}

// These actions work on a sub-channel's table, so both callers pass HasTable of the current
// record.
void TfmW757::SetCalibrationEnabled(bool Enabled)
{
    for (tAction* a : {acCalibrateTable, acTableUser, acTableBase})
        a->SetEnabled(Enabled);
}

void TfmW757::OnStart()
{
    TfmCalibratedSensor::OnStart();
    cbChannel->setEnabled(false);
    cbMode->setEnabled(false);
    const bool points = TakesPoints(cbMode->currentIndex());
    sbSetPoint->setEnabled(points);
    sbDropPoint->setEnabled(points);
    // The count of presses starts over: in the press mode the first point lies at 0 and the next
    // ones at 1, 2 and so on.
    FPointX = 0;
    FPointRequest = false;
    Plot0->leftAxis().setMinMax(0, 100);
    // Read once, so every quantity begins the run with the same group size.
    const int count = AverageCount();
    for (tMultiSensorInfo& r : FRecords) {
        r.Line->clear();
        r.Averaging.Start(count);
        r.PointTaken = false;
    }
}

void TfmW757::OnStop()
{
    cbChannel->setEnabled(true);
    // The other modes are open to the linear interpolation alone, the same rule as at the end of
    // cbInterpolChange.
    cbMode->setEnabled(cbInterpol->currentIndex() == kLinear);
    sbSetPoint->setEnabled(false);
    sbDropPoint->setEnabled(false);
    TfmCalibratedSensor::OnStop();
    // Placed after the base's stop so that this setting stands, whatever that call does to the
    // actions.
    SetCalibrationEnabled(Current().HasTable);
}

void TfmW757::AddValues(std::vector<double>& Values, int Channel, int)
{
    // Values of a channel without a record are dropped before the number is used as an index.
    if (Channel < 0 || Channel >= kQuantities)
        return;
    tMultiSensorInfo& r = FRecords[size_t(Channel)];
    for (double v : Values) {
        double mean = 0;
        // Until a group is complete there is no mean to place, and the value has merely been added
        // to the group.
        if (!r.Averaging.Feed(v, mean, [this] { return AverageCount(); }))
            continue;
        PlaceGroup(r, r.ToPercent(mean));
        // Set after PlaceGroup, so a second group of this channel within the same request updates
        // the new point and does not add another.
        if (FPointRequest)
            r.PointTaken = true;
        // The last channel closes the request. The marks of all records are cleared with it, so
        // the next press can give every curve a new point.
        if (Channel == kLast) {
            FPointRequest = false;
            for (tMultiSensorInfo& each : FRecords)
                each.PointTaken = false;
        }
    }
    // The abscissa's own curve holds percentages on both axes and is never drawn: the X axis
    // follows the curves drawn against it.
    if (r.Line->count() > 0 && Channel != FAbscissa)
        AutoScaleX(r.Line, r.Line->x(r.Line->count() - 1));
    if (Channel == kLast)
        ShowReadings();
}

// Turns the newest percentage of the abscissa back into its own units, because the bottom axis
// runs between that quantity's limits. There is no value before its first group. Channels served
// ahead of the abscissa in a round use its value from the round before.
std::optional<double> TfmW757::AbscissaValue() const
{
    if (FAbscissa < 0)
        return std::nullopt;
    const tMultiSensorInfo& a = FRecords[size_t(FAbscissa)];
    if (a.Line->count() == 0)
        return std::nullopt;
    return a.FromPercent(a.Line->y(a.Line->count() - 1));
}

void TfmW757::PlaceGroup(tMultiSensorInfo& Record, double P)
{
    chart::Series& line = *Record.Line;
    const bool empty = line.count() == 0;
    const bool fresh = FPointRequest && !Record.PointTaken;
    const bool isAbscissa = FAbscissa >= 0 && &Record == &FRecords[size_t(FAbscissa)];
    switch (cbMode->currentIndex()) {
    case mdTime:
        // The number of points already on the curve is the index of this group, so it has to be
        // read before the point is added.
        line.addXY(tAveraging::MidGroupTime(line.count(), Record.Averaging.Count(), Period()), P);
        break;
    case mdPress:
        // A press adds a point at the new FPointX; groups without a press overwrite the height of
        // the last point and keep its abscissa.
        if (empty || fresh)
            line.addXY(FPointX, P);
        else
            ReplaceLast(line, line.x(line.count() - 1), P);
        break;
    case mdTyped:
        if (empty) {
            line.addXY(FPointX, P);
        } else if (fresh) {
            // The live point takes the typed abscissa and stays, and a copy is added as the new
            // live point for later groups to overwrite. Typing 5 and then 8 leaves a fixed point
            // at 5, a fixed one at 8 and a live one at 8.
            ReplaceLast(line, FPointX, P);
            line.addXY(FPointX, P);
        } else {
            ReplaceLast(line, line.x(line.count() - 1), P);
        }
        break;
    case mdXY:
        // The abscissa's curve is filled just to give AbscissaValue its source. The other curves
        // get nothing until it has a point.
        if (isAbscissa)
            line.addXY(P, P);
        else if (const std::optional<double> x = AbscissaValue())
            line.addXY(*x, P);
        break;
    case mdXYPress: {
        std::optional<double> x = isAbscissa ? std::optional<double>(P) : AbscissaValue();
        if (!x)
            break;
        // Between presses the last point follows the sensor in both directions, its abscissa
        // included, unlike in the other two point modes.
        if (empty || fresh)
            line.addXY(*x, P);
        else
            ReplaceLast(line, *x, P);
        break;
    }
    default:
        break;
    }
}

// Index must lie within the curve; ShowReadings and PlotClick check that before they call.
QString TfmW757::ReadingText(const tMultiSensorInfo& Record, int Index) const
{
    return Record.Quantity() + QLatin1Char('=') + FormatFloat(Record.Format, Record.FromPercent(Record.Line->y(Index))) +
           QStringLiteral("   ");
}

// The abscissa counts as listed although its curve is hidden. The table rows are created by this
// same test, so ShowReadings can find a quantity's row by counting the listed ones.
bool TfmW757::IsListed(int Index) const
{
    return Index == FAbscissa || FRecords[size_t(Index)].Line->shown();
}

void TfmW757::ShowReadings()
{
    int row = 0;
    for (int i = 0; i < kQuantities; ++i) {
        const tMultiSensorInfo& r = FRecords[size_t(i)];
        if (!IsListed(i)) {
            r.Label->hide();
            continue;
        }
        const int last = r.Line->count() - 1;
        if (last >= 0) {
            r.Label->setText(ReadingText(r, last));
            r.Label->show();
            const QString value = FormatFloat(r.Format, r.FromPercent(r.Line->y(last)));
            // Unchanged text is not written again, and the row count is checked because the table
            // is rebuilt elsewhere. The row advances below even for a quantity without points,
            // which keeps names and values in step.
            if (row < vleData->RowCount() && vleData->Value(row) != value)
                vleData->SetValue(row, value);
        }
        ++row;
    }
    PlaceLabels();
}

void TfmW757::PlaceLabels()
{
    int x = 4;
    for (const tMultiSensorInfo& r : FRecords) {
        // isHidden reports an explicit hide, so labels count even while the window itself is not
        // on screen.
        if (r.Label->isHidden())
            continue;
        r.Label->adjustSize();
        r.Label->move(x, (stbData->height() - r.Label->height()) / 2);
        x += r.Label->width() + 10;
    }
}

void TfmW757::FormResize()
{
    TfmCalibratedSensor::FormResize();
    PlaceLabels();
}

void TfmW757::FormCompact(bool Compact)
{
    // Low, the check list stands beside the pages, a name a line, and leaves its row to the chart.
    ClientLayout()->removeWidget(chList);
    FPagesRow->removeWidget(chList);
    chList->setFlow(Compact ? QListView::TopToBottom : QListView::LeftToRight);
    chList->setWrapping(!Compact);
    chList->setVerticalScrollBarPolicy(Compact ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (Compact) {
        // Two names at the least; the list scrolls for the rest.
        chList->setMinimumHeight(2 * chList->fontMetrics().height() + 2 * chList->frameWidth());
        chList->setMaximumHeight(QWIDGETSIZE_MAX);
        chList->setFixedWidth(chList->sizeHintForColumn(0) + 2 * chList->frameWidth() +
                              chList->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        FPagesRow->insertWidget(0, chList);
        // The long items of the selectors show shortened, and the status row is no higher than
        // its text.
        for (QComboBox* combo : {cbMode, cbChannel}) {
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMinimumContentsLength(11);
        }
        stbData->setMinimumHeight(stbData->fontMetrics().height() + 2);
    } else {
        for (QComboBox* combo : {cbMode, cbChannel})
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        stbData->setMinimumHeight(stbData->fontMetrics().height() + 8);
        // setFixedWidth fixed the minimum and the maximum; both have to be released, or the list
        // would keep its narrow width across the top.
        chList->setMinimumWidth(0);
        chList->setMaximumWidth(QWIDGETSIZE_MAX);
        chList->setFixedHeight(chList->fontMetrics().height() + 10);
        ClientLayout()->insertWidget(0, chList);
    }
    pcMain->tabBar()->setVisible(!Compact);
    pcMain->setDocumentMode(Compact); // no frame around the page either
    FPagesBand->setVisible(Compact);
}

bool TfmW757::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == tsData && Event->type() == QEvent::Resize)
        Guard([this] { tsDataResize(); });
    // The resize is observed and then passed on, so the page still receives it.
    return TfmCalibratedSensor::eventFilter(Watched, Event);
}

void TfmW757::tsDataResize()
{
    // The value column takes the rest, so the frame never brings a scroll bar.
    vleData->setColumnWidth(0, tsData->width() / 2);
}

void TfmW757::ExportData(QStringList& Lines)
{
    QString header = Line0->xAxis().caption();
    std::vector<const tMultiSensorInfo*> shown;
    for (const tMultiSensorInfo& r : FRecords)
        if (r.Line->shown()) {
            shown.push_back(&r);
            header += QLatin1Char('\t') + r.Quantity();
        }
    Lines.append(header);
    for (int i : Markers().ExportRows()) {
        QString line = FormatFloat(FFormatX, Line0->x(i));
        for (const tMultiSensorInfo* r : shown) {
            line += QLatin1Char('\t');
            // The tab is written even when a curve has no such point, so later values stay under
            // their own headings.
            if (i < r->Line->count())
                line += FormatFloat(r->Format, r->FromPercent(r->Line->y(i)));
        }
        Lines.append(line);
    }
}

void TfmW757::cbChannelChange()
{
    // Sends the selection and nothing more: FSubChannel and the calibration actions change when
    // OnSrcChannel handles it.
    SendCommand("SRC_CHANNEL=" + QByteArray::number(cbChannel->currentIndex()), 0);
}

void TfmW757::InitExperiment(const tMySensor& Sensor)
{
    // The experiment's interpolation is set in code, so no choice of the user marks the one to go
    // back to when the user keeps the run.
    FInterpolBefore = cbInterpol->currentIndex();
    // Clears the remembered value on every way out, an exception included, so a later choice by
    // the user goes back to what the box itself remembers.
    const auto done = qScopeGuard([this] { FInterpolBefore.reset(); });
    TfmCalibratedSensor::InitExperiment(Sensor);
}

// True means go on. The question is asked just when at least one curve has points.
bool TfmW757::ConfirmDataLoss()
{
    bool hasData = false;
    for (const tMultiSensorInfo& r : FRecords)
        hasData = hasData || r.Line->count() > 0;
    return !hasData || Prompts().Message(tMsgKind::Warning, 20001,
                                         QStringLiteral("При смене режима текущие данные будут утеряны. Продолжить?"),
                                         mbYes | mbNo) == mbYes;
}

void TfmW757::cbInterpolChange()
{
    // The interpolation brings the time mode back, whose set-up empties every curve: a run shown
    // in another mode is the user's to give up.
    if (cbMode->currentIndex() != mdTime && !ConfirmDataLoss()) {
        cbInterpol->setCurrentIndex(FInterpolBefore ? *FInterpolBefore : cbInterpol->ShownBefore());
        return;
    }
    // Has to be read before the loop, since each handled selection moves cbChannel to its own
    // quantity.
    const int previous = cbChannel->currentIndex();
    TfmDatCMeasureMDI::cbInterpolChange();
    const int interpolation = cbInterpol->currentIndex();
    FListUpdating = true;
    for (int i = 0; i < kQuantities; ++i) {
        // Selecting again refreshes the record, so HasTable below reflects the sensor's present
        // answer.
        SendCommand("SRC_CHANNEL=" + QByteArray::number(i), 0);
        const bool on = interpolation == kLinear || (interpolation == kAdc && FRecords[size_t(i)].HasTable);
        if (interpolation == kLinear || interpolation == kAdc) {
            SetItemState(i, on, on);
            FRecords[size_t(i)].Line->setShown(on && i != FAbscissa);
        }
    }
    FListUpdating = false;
    // The sensor goes back to the sub-channel the selector showed, so the selector, the
    // calibration actions and the sensor agree on it.
    if (previous >= 0 && previous != FSubChannel)
        SendCommand("SRC_CHANNEL=" + QByteArray::number(previous), 0);
    // For the time mode SetupMode asks the user nothing and succeeds. It also releases the
    // abscissa, so the final chListClickCheck treats every curve alike.
    if (cbMode->currentIndex() != mdTime && SetupMode(mdTime)) {
        cbMode->setCurrentIndex(mdTime);
        FModeTag = mdTime;
    }
    cbMode->setEnabled(interpolation == kLinear);
    chListClickCheck();
}

bool TfmW757::IsChecked(int Index) const
{
    return chList->item(Index)->checkState() == Qt::Checked;
}

// The two changes can each raise itemChanged, so callers set FListUpdating around it.
void TfmW757::SetItemState(int Index, bool Checked, bool Enabled)
{
    QListWidgetItem* item = chList->item(Index);
    item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    item->setFlags(Enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
}

// Keeps at least one drawn curve: the item of the only checked quantity is disabled until another
// is checked. With just pressure checked its item is locked; checking temperature makes the count
// 2 and frees both. It then brings the curves and the value table in line with the marks.
void TfmW757::chListClickCheck()
{
    const int interpolation = cbInterpol->currentIndex();
    FListUpdating = true;
    if (interpolation == kAdc)
        for (int i = 0; i < kQuantities; ++i)
            if (!FRecords[size_t(i)].HasTable)
                SetItemState(i, false, false);
    // The abscissa's item stays as it is and counts for nothing: its curve is never drawn.
    int checked = 0;
    for (int i = 0; i < kQuantities; ++i)
        if (i != FAbscissa && IsChecked(i))
            ++checked;
    for (int i = 0; i < kQuantities; ++i) {
        if (i == FAbscissa)
            continue;
        const bool isChecked = IsChecked(i);
        const bool last = checked == 1 && isChecked;
        QListWidgetItem* item = chList->item(i);
        bool enabled = item->flags() & Qt::ItemIsEnabled;
        if (interpolation == kLinear)
            enabled = !last;
        else if (interpolation == kAdc)
            enabled = FRecords[size_t(i)].HasTable && !last;
        else if (last)
            enabled = false;
        else if (isChecked)
            enabled = true;
        SetItemState(i, isChecked, enabled);
        FRecords[size_t(i)].Line->setShown(isChecked);
    }
    FListUpdating = false;

    // The rows are created again with empty values, in record order; ShowReadings fills them with
    // the next round.
    vleData->Clear();
    for (int i = 0; i < kQuantities; ++i)
        if (IsListed(i))
            vleData->InsertRow(FRecords[size_t(i)].NameWithUnits(), QString(), true);
    Plot0->replot();
}

void TfmW757::cbModeDropDown()
{
    FModeTag = cbMode->currentIndex();
}

void TfmW757::cbModeChange()
{
    const int mode = cbMode->currentIndex();
    // Choosing the item already shown also arrives here, and must neither ask a question nor clear
    // the curves.
    if (mode == FModeTag)
        return;
    if (!ConfirmDataLoss()) {
        cbMode->setCurrentIndex(FModeTag);
        return;
    }
    // False means the abscissa dialog was declined; nothing has been cleared by then, so restoring
    // the box is enough.
    if (!SetupMode(mode)) {
        cbMode->setCurrentIndex(FModeTag);
        return;
    }
    FModeTag = mode;
}

bool TfmW757::SetupMode(int Mode)
{
    static const struct {
        const char* Caption;
        double Max;
    } kAxes[] = {{"t, c", 20}, {"Номер", 10}, {"Значение", 20}};
    // Modes 0 to 2 index kAxes directly. The other modes need an abscissa, chosen before the
    // curves are emptied below, so a refusal keeps the data.
    if (Mode <= mdTyped) {
        Plot0->bottomAxis().setCaption(QString::fromUtf8(kAxes[Mode].Caption));
        SetXRange(0, kAxes[Mode].Max);
        ReleaseAbscissa();
    } else if (!ChooseAbscissa()) {
        return false;
    }
    pcMain->setTabText(0, cbMode->itemText(Mode));
    for (tMultiSensorInfo& r : FRecords) {
        r.Line->clear();
        // Starting again with the same count discards a partly filled group, so values from the
        // former mode do not enter the first mean of the new one.
        r.Averaging.Start(r.Averaging.Count());
        r.PointTaken = false;
        r.Line->setPointsVisible(TakesPoints(Mode));
    }
    FPointRequest = false;
    Plot0->replot();
    return true;
}

bool TfmW757::ChooseAbscissa()
{
    TfmPreProcessSetup fm(this);
    // The curves shown and the abscissa in use: the list names the same quantities the choice
    // is counted among.
    std::vector<int> choices;
    for (int i = 0; i < kQuantities; ++i)
        if (IsListed(i)) {
            fm.AddItem(FRecords[size_t(i)].Name, nullptr);
            // Translates a row of the dialog into a record index: with pressure and pH shown,
            // choices is {1, 2} and row 1 means record 2.
            choices.push_back(i);
        }
    fm.cbX->setCurrentIndex(0);
    if (Prompts().ExecDialog(fm) != QDialog::Accepted)
        return false;
    const int k = fm.cbX->currentIndex();
    if (k < 0 || size_t(k) >= choices.size())
        return false;
    const int chosen = choices[size_t(k)];
    // Gives the former abscissa its item and curve back first. Choosing the same quantity again
    // skips this and leaves it in place.
    if (chosen != FAbscissa)
        ReleaseAbscissa();
    FAbscissa = chosen;
    const tMultiSensorInfo& r = FRecords[size_t(chosen)];
    r.Line->setShown(false);
    r.Line->setTag(chosen);
    SetXRange(r.Min, r.Max);
    Plot0->bottomAxis().setCaption(r.Quantity());
    FListUpdating = true;
    // The item is locked but keeps its check mark, which ReleaseAbscissa later uses to decide
    // whether the curve is drawn again.
    SetItemState(chosen, IsChecked(chosen), false);
    FListUpdating = false;
    return true;
}

void TfmW757::ReleaseAbscissa()
{
    if (FAbscissa < 0)
        return;
    const int former = FAbscissa;
    FAbscissa = -1;
    FListUpdating = true;
    SetItemState(former, IsChecked(former), true);
    FListUpdating = false;
    FRecords[size_t(former)].Line->setShown(IsChecked(former));
    FRecords[size_t(former)].Line->setTag(0);
}

// Places no point itself: it raises a request, and each curve gets its point when its next mean
// arrives in PlaceGroup.
void TfmW757::sbSetPointClick()
{
    switch (cbMode->currentIndex()) {
    case mdPress:
        FPointX += 1;
        FPointRequest = true;
        break;
    case mdTyped: {
        const std::optional<double> x = AskValidated(
            QStringLiteral("Введите значение абсциссы:"), QString(),
            [](const QString& text) {
                double value = 0;
                // The exception rejects the text, and AskAgain then repeats the question; giving
                // up returns no value and leaves FPointX and the request alone.
                if (!TryStrToFloatEx(text, value))
                    throw Exception(QString());
                return value;
            },
            eRejectedText::AskAgain);
        if (!x)
            return;
        FPointX = *x;
        FPointRequest = true;
        break;
    }
    case mdXYPress:
        // Before the abscissa has a first mean there is no position for a point, so the press is
        // ignored.
        if (AbscissaValue())
            FPointRequest = true;
        break;
    default:
        FPointRequest = true;
        break;
    }
}

void TfmW757::sbDropPointClick()
{
    for (tMultiSensorInfo& r : FRecords)
        if (r.Line->count() > 1)
            r.Line->removeLast();
    // Steps the press count back with the removed point: after points at 0, 1 and 2 it goes from 2
    // to 1, and the next press lands on 2 again.
    FPointX -= 1;
}

void TfmW757::Plot0DrawEnd(QPainter& Painter, const QRect& Field)
{
    DrawLegendClearOfData(*Plot0, Painter, Field, eLegendRows::AllShown);
}

void TfmW757::Plot0MouseUp(Qt::MouseButton Button, QPoint Pos)
{
    // Turns the pixel into an axis value, so PlotClick works in the units of the bottom axis.
    PlotClick(Button, Plot0->bottomAxis().valueAtPixel(Pos.x()));
}

void TfmW757::PlotClick(Qt::MouseButton Button, double X)
{
    if (bb0->isHidden())
        return; // a run
    const chart::Series* line = nullptr;
    // The first drawn curve with points supplies the index and the abscissa for the click; the
    // same index is then used for the other quantities.
    for (const tMultiSensorInfo& r : FRecords)
        if (r.Line->shown() && r.Line->count() > 0) {
            line = r.Line;
            break;
        }
    if (!line)
        return;
    const std::optional<int> k = NearestIndex(*line, X);
    if (!k)
        return;
    const double x = line->x(*k);
    const tReadout readout{line->xAxis().caption(), QString(), FFormatX, FFormatY};
    if (Button == Qt::LeftButton) {
        LineMarker0->setPosition(x);
        LineMarker0->setTag(*k);
        LineMarker0->setVisible(true);
        QString text;
        for (int i = 0; i < kQuantities; ++i) {
            const tMultiSensorInfo& r = FRecords[size_t(i)];
            // The abscissa is reported too, though its curve is hidden. A shorter curve has no
            // point at this index and is left out.
            if (!IsListed(i) || *k >= r.Line->count())
                continue;
            r.Label->setText(ReadingText(r, *k));
            r.Label->show();
            text += r.Label->text() + QStringLiteral("\r\n");
        }
        PlaceLabels();
        // The line starting with "d" is the distance from the fixed marker: with the moving marker
        // at 12 and the fixed one at 5 it shows 7.
        text += readout.XCaption + QStringLiteral(" = ") + readout.fx(x) + QStringLiteral("\r\nd") + readout.XCaption +
                QStringLiteral(" = ") + readout.fx(x - StaticMarker0->position());
        Markers().SetLabel(text);
        PostMarkerMoved(*LineMarker0);
    } else if (Button == Qt::RightButton) {
        // The right button moves the fixed marker and shows the moving one where it stands, so the
        // label can give the difference between the two.
        StaticMarker0->setPosition(x);
        StaticMarker0->setTag(*k);
        StaticMarker0->setVisible(true);
        LineMarker0->setVisible(true);
        Markers().SetLabel(readout.DifferenceText(LineMarker0->position(), x));
        PostMarkerMoved(*StaticMarker0);
    }
}

namespace {
const tSensorWindowRegistration registration("TfmW757", [](IMainServices* main) {
    return std::make_unique<TfmW757>(main);
});
} // namespace
