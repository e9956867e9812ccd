/*
 * Plots three channels of a sensor and a fourth curve, the sum, which is computed from them point
 * by point. The constructor builds the chart, the gauge, the actions and the answer table, and
 * Init then sends the first queries, whose answers come back through the registered handlers.
 * During a run AddValues takes one channel's batch at a time: a value passes AxisValue, then the
 * optional low-pass, then joins its curve, and ExtendSum adds the sums that have become complete.
 * The order of Lines() ties it together, as the same index picks the channel, the prefix, the
 * export header and, for the three axes, the filter state.
 */
#include "windows/ThreeAxisMDIFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Gauge.h"
#include "platform/Guard.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "services/AppBus.h"
#include "windows/ChooseCoordsFM.h"
#include "windows/DeviceText.h"
#include "windows/LegendBox.h"
#include "windows/MarkerReadout.h"
#include "windows/AnswerDispatcher.h"
#include "windows/MarkerSet.h"
#include "windows/SetZeroFM.h"
#include "windows/WindowMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The gauge shows the signal level cut toward zero; values beyond the int range are pinned.
int Truncated(double v)
{
    // NaN fails both comparisons below and would reach the cast, which C++ leaves undefined for
    // it, so it is answered with 0 first.
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    // The limits are tested as doubles before the cast, so only values that fit are converted.
    // Thus 12.9 gives 12, -12.9 gives -12, and with a 32-bit int 3e9 gives 2147483647.
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(t);
}

} // namespace

tThreeAxisForm tThreeAxisForm::Of(const QString& ClassName, const QString& Title, const QString& Symbol,
                                  const QString& ReadoutUnits, const QString& ExportUnits, const QString& Quantity,
                                  tMultiCurveReadout::tStatus Status)
{
    tThreeAxisForm form;
    form.ClassName = ClassName;
    form.Title = Title;
    form.YCaption = Symbol + ExportUnits;
    const QString axes[] = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QString()};
    // The index runs as in Lines(), X, Y, Z and then the sum, because the constructor and
    // ExportData pair texts and curves by position. A change of order here needs the same change
    // there.
    for (size_t i = 0; i < 4; ++i) {
        form.Prefixes[i] = Symbol + axes[i] + ReadoutUnits + QStringLiteral(" = ");
        form.ExportHeaders[i] = Symbol + axes[i] + ExportUnits + QLatin1Char('\t');
    }
    form.ModeItems = {Quantity, QStringLiteral("АЦП")};
    form.Status = Status;
    return form;
}

// Form is copied into FForm, so the texts stay valid after the caller's object is gone. The
// inherited chart members are first used after BuildChart.
TfmThreeAxisMDI::TfmThreeAxisMDI(IMainServices* mainServices, QWidget* parent, const tThreeAxisForm& Form)
    : TfmDatChartMDI(mainServices, parent), FForm(Form)
{
    setWindowTitle(Form.Title);
    FMinY = -160;
    FMaxY = 160;
    FMinX = 0;
    FMaxX = 20;
    FTakesValueRange = true;
    FMarkerButton = true;
    FFollowMarkers = true;
    FOwnModeQuery = true;
    // No averaging in these windows.
    edAVG->hide();

    BuildChart(Form.YCaption);
    Plot0->leftAxis().setMinMax(FMinY, FMaxY);
    Line0->setLegend(QStringLiteral("X - Координата"));
    // The tag given to each added curve equals its index in Lines(). Names are plain ASCII, while
    // the legends hold Cyrillic and so are converted from UTF-8. The returned pointer is kept in a
    // member, so the series must stay at its address while the window lives.
    const auto addLine = [this](const char* name, const char* legend, const QColor& colour, int tag) {
        chart::Series& s = Plot0->addSeries(QLatin1String(name));
        s.setPen(QPen(colour, 2));
        s.setPointsVisible(false);
        s.setLegend(QString::fromUtf8(legend));
        s.setTag(tag);
        return &s;
    };
    Line1 = addLine("Line1", "Y - Координата", Qt::blue, 1);
    Line2 = addLine("Line2", "Z - Координата", Qt::magenta, 2);
    Line3 = addLine("Line3", "Сумма", QColor(0, 255, 0), 3);
    LineMarker0->setPosition(5);
    Plot0->setOnDrawEnd([this](QPainter& painter, QRect field) { DrawLegend(*Plot0, painter, field); }, true);

    std::vector<tReadoutCurve> curves;
    const std::vector<chart::Series*> lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        curves.push_back({lines[i], Form.Prefixes[i]});
    // The raw pointer is taken before the move, because the unique_ptr is null afterwards.
    // FReadout only refers to the object and must not delete it.
    auto readout = std::make_unique<tMultiCurveReadout>(std::move(curves), Form.Status);
    FReadout = readout.get();
    SetMouseForm(std::move(readout));
    // The button writes every shown curve.
    disconnect(bb0, &QToolButton::clicked, Markers, nullptr);
    // Without the disconnect above, a click would also run whatever slot of Markers was connected
    // to this button before.
    connect(bb0, &QToolButton::clicked, this, GuardedSlot([this] { bb0Click(); }));

    // The signal level: a vertical bar along the chart's right edge, shown once a level arrives.
    cgSignal = new tGauge(this);
    cgSignal->setObjectName(QStringLiteral("cgSignal"));
    cgSignal->SetKind(tGauge::tKind::VerticalBar);
    cgSignal->SetForeColor(Qt::blue);
    cgSignal->SetBackColor(palette().color(QPalette::Button));
    cgSignal->setFixedWidth(28);
    cgSignal->hide();
    {
        // The position has to be read before the plot is removed, since indexOf gives -1 for a
        // widget the layout no longer holds. The row with the plot and the gauge then takes the
        // same place, so the neighbours keep their order. The plot has the stretch and the gauge
        // its fixed 28 pixels.
        const int at = ClientLayout()->indexOf(Plot0);
        ClientLayout()->removeWidget(Plot0);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(Plot0, 1);
        row->addWidget(cgSignal);
        ClientLayout()->insertLayout(at < 0 ? 0 : at, row, 1);
    }

    acChooseCoords = alTools->Add(QStringLiteral("acChooseCoords"), QStringLiteral("В&ыбор координат..."),
                                  QStringLiteral("Выбрать отображаемые координаты"));
    // The lambda calls a virtual method, so a derived window can replace what the action does
    // without touching the action.
    acChooseCoords->OnExecute = [this](QObject* sender) { acChooseCoordsExecute(sender); };
    acToolsSetZero = alTools->Add(QStringLiteral("acToolsSetZero"), QStringLiteral("Установка нуля"), QString(),
                                  {QStringLiteral("Ctrl+Alt+Z")});
    acToolsSetZero->OnExecute = [this](QObject* sender) { acToolsSetZeroExecute(sender); };

    // The button runs the action and so obeys its state (off during a run).
    tbToolsChooseCoords = new QToolButton(tbMDI);
    tbToolsChooseCoords->setObjectName(QStringLiteral("tbToolsChooseCoords"));
    tbToolsChooseCoords->setText(acChooseCoords->text());
    tbToolsChooseCoords->setToolTip(acChooseCoords->Hint());
    tbToolsChooseCoords->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbMDI->addWidget(tbToolsChooseCoords);
    connect(tbToolsChooseCoords, &QToolButton::clicked, this,
            GuardedSlot([this] { acChooseCoords->Execute(tbToolsChooseCoords); }));
    // It looks as the action is, unless it carries a menu of the window's that stays reachable.
    connect(acChooseCoords, &QAction::enabledChanged, tbToolsChooseCoords,
            [this](bool enabled) { tbToolsChooseCoords->setEnabled(enabled || tbToolsChooseCoords->menu()); });

    cbMode = new QComboBox(cbMDI);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    cbMode->setToolTip(QStringLiteral("Выбор типа получаемых данных"));
    cbMode->addItems(Form.ModeItems);
    cbMode->setCurrentIndex(0);
    AddBand(cbMode);
    chIIR = new QCheckBox(QStringLiteral("Фильтрация"), cbMDI);
    chIIR->setObjectName(QStringLiteral("chIIR"));
    AddBand(chIIR);
    // clicked is emitted for the user's clicks and not for setChecked, so code that sets the box
    // has to reset the filters itself.
    connect(chIIR, &QCheckBox::clicked, this, GuardedSlot([this](bool) { chIIRClick(); }));

    // The timer is created stopped, and acToolsSetZeroExecute hands it to the zero-level command.
    // While it runs, tmZeroTimer is called every 200 ms.
    tmZero = new QTimer(this);
    tmZero->setObjectName(QStringLiteral("tmZero"));
    tmZero->setInterval(200);
    connect(tmZero, &QTimer::timeout, this, GuardedSlot([this] { tmZeroTimer(); }));

    RegisterExact("MIN_VALUE=?", &TfmThreeAxisMDI::OnGetMinValue);
    RegisterExact("MAX_VALUE=?", &TfmThreeAxisMDI::OnGetMaxValue);
    // The two ADC handlers are virtual, and a call through a member pointer still reaches a
    // derived window's override.
    RegisterExact("ADC_REF", &TfmThreeAxisMDI::OnGetAdcRef);
    RegisterExact("ADC_DROP", &TfmThreeAxisMDI::OnGetAdcDrop);
    for (const char* key : {"NOISE=?", "CORRECTOR_20=?", "CORRECTOR_50=?", "CORRECTOR_100=?", "SRC_ID=?", "SRC_CH=?",
                            "RECV_PACKETS=?", "LOST_PACKETS=?"})
        RegisterExact(key, &TfmThreeAxisMDI::OnGetParamValue);
    for (const char* key : {"CURRENT_X", "CURRENT_Y", "CURRENT_Z"})
        RegisterPrefix(key, &TfmThreeAxisMDI::OnCurrent);
    for (const char* key : {"ZERO_X", "ZERO_Y", "ZERO_Z"})
        RegisterPrefix(key, &TfmThreeAxisMDI::OnZero);
}

tModeSwitchRow TfmThreeAxisMDI::ModeRow() const
{
    // The letters follow the order of ModeItems: N goes with item 0, the quantity, and A with item
    // 1, the ADC codes.
    return tModeSwitch::AdcModeRow(cbMode, "NA");
}

void TfmThreeAxisMDI::Init()
{
    // The base class goes first, then this window's own queries. Their answers need the handlers
    // that the constructor registered.
    TfmDatChartMDI::Init();
    SendCommand("ADC_REF", 39);
    SendCommand("ADC_DROP", 39);
    QueryModeSwitches(); // "MODE=?" last, after the window's other switches
}

void TfmThreeAxisMDI::OnGetAdcRef(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    // Until an answer arrives the field keeps its initial 3.3. If AnswerNumber throws, neither the
    // field nor Handled is changed.
    FAdcRef = AnswerNumber(FForm.ClassName + QStringLiteral("::OnGetAdcRef"), Request, Answer);
    Handled = true;
}

void TfmThreeAxisMDI::OnGetAdcDrop(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    FAdcDrop = AnswerNumber(FForm.ClassName + QStringLiteral("::OnGetAdcDrop"), Request, Answer);
    Handled = true;
}

void TfmThreeAxisMDI::OnCurrent(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    // FSetZero is passed on even while it is null, that is, with no dialog open. On a false result
    // Handled stays as it came in, so the answer is not claimed here.
    if (tZeroLevelCommand::ShowReading(FSetZero, Request, Answer))
        Handled = true;
}

void TfmThreeAxisMDI::OnZero(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    if (tZeroLevelCommand::StoreZero(FSetZero, Request, Answer))
        Handled = true;
}

void TfmThreeAxisMDI::ResetFilters()
{
    // Each axis has its own filter history. Dropping all three together keeps samples from before
    // a start or a click out of the next filtered points.
    for (tIirState& state : FFilter)
        state = tIirState{};
}

void TfmThreeAxisMDI::OnStart()
{
    TfmDatChartMDI::OnStart();
    // The axes and the sum have to start empty together. ExtendSum continues from Line3's own
    // count, so old sums left there would hold back new ones until the axes had grown past them.
    for (chart::Series* line : {Line1, Line2, Line3})
        line->clear();
    ResetFilters();
}

void TfmThreeAxisMDI::OnStop()
{
    TfmDatChartMDI::OnStop();
    // The gauge stays hidden until the next non-empty batch of channel 15 shows it again.
    cgSignal->hide();
}

void TfmThreeAxisMDI::SyncMarkerButton()
{
    // Another window's marker button writes nothing here.
    TfmMeasureMDI::SyncMarkerButton();
}

void TfmThreeAxisMDI::chIIRClick()
{
    // This runs on ticking and on unticking, so filtering that is switched on in mid-run begins
    // with a fresh state. Points already on the curves are not recomputed.
    ResetFilters();
}

double TfmThreeAxisMDI::AxisValue(int, double Value, int)
{
    return Value;
}

// Appends one batch to the curve of Axis, which must be 0 to 2 because it also indexes FFilter.
// The point count is read before each append and gives the X: with a Period of 0.01 the fourth
// point has n = 3 and lies at 0.03.
void TfmThreeAxisMDI::AddAxisValues(const std::vector<double>& Values, int Axis, double Period)
{
    chart::Series* line = Lines()[size_t(Axis)];
    for (double v : Values) {
        const int n = line->count();
        const double r = AxisValue(Axis, v, n);
        // The low-pass works on what AxisValue returned, and its result is what the curve stores,
        // so the sum is built from filtered values as well. While the box is unticked the filter
        // state does not advance.
        const double y = chIIR->isChecked() ? Filter(FFilter[Axis], r) : r;
        line->addXY(n * Period, y);
        LineMarker0->setTag(line->count() - 1);
    }
}

void TfmThreeAxisMDI::ExtendSum(double Period)
{
    // The channels arrive in separate batches, so a sum exists only up to the shortest axis. With
    // 10, 10 and 8 points and 6 sums so far, points 6 and 7 are added and the rest wait for the
    // third axis.
    const int common = std::min({Line0->count(), Line1->count(), Line2->count()});
    for (int j = Line3->count(); j < common; ++j) {
        const double x = Line0->y(j), y = Line1->y(j), z = Line2->y(j);
        // For axis values 3, 4 and 12 the magnitude is 13, which SumValue may still convert before
        // it is plotted.
        Line3->addXY(Line3->count() * Period, SumValue(std::sqrt(z * z + y * y + x * x)));
    }
}

// Feeds one channel's batch to the gauge or to its curve. FFreq is in microseconds and the X axis
// in seconds, so 10000 gives a period of 0.01.
void TfmThreeAxisMDI::AddValues(std::vector<double>& Values, int Channel, int)
{
    // The X of a point is its index times the sampling period: no half period, no measuring mode.
    const double p = FFreq * 0.001 * 0.001;
    if (Channel == 15) {
        // An empty batch leaves the gauge as it was, and back() must not be called on an empty
        // vector. Of a longer batch only the last value is shown.
        if (!Values.empty()) {
            cgSignal->show();
            cgSignal->SetProgress(Truncated(Values.back()));
        }
        return;
    }
    // This check has to come before Channel is used as an index, since Lines() and FFilter have no
    // entry for other channels.
    if (Channel < 0 || Channel > 2)
        return;
    AddAxisValues(Values, Channel, p);
    // The sum is extended before the status text is made, so that the read-out finds the sum
    // points this batch completed.
    ExtendSum(p);
    stbData->showMessage(FReadout->NewestValues(*this));
    chart::Series* line = Lines()[size_t(Channel)];
    // The curve can still be empty after an empty batch, and then there is no last point to scale
    // by.
    if (line->count() > 0) {
        const int last = line->count() - 1;
        AutoScaleX(line, line->x(last));
        AutoScaleY(line, line->y(last));
    }
}

void TfmThreeAxisMDI::ExportData(QStringList& Lines)
{
    // The parameter Lines hides the method of the same name, hence the explicit this.
    const std::vector<chart::Series*> all = this->Lines();
    std::vector<chart::Series*> shown;
    QString header = QStringLiteral("t, с\t");
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i]->shown()) {
            // The curve and its header are added in the same step, so the columns of the rows
            // below match the header even when some curves are hidden.
            shown.push_back(all[i]);
            header += FForm.ExportHeaders[i];
        }
    Lines.append(header);
    const tReadout r = Markers->Readout();
    for (int i : Markers->ExportRows(true)) {
        QString row = r.fx(Line0->x(i)) + QLatin1Char('\t');
        for (const chart::Series* line : shown) {
            // A curve that holds fewer points than Line0 leaves its cells empty.
            if (i < line->count())
                row += r.fy(line->y(i));
            row += QLatin1Char('\t');
        }
        Lines.append(row);
    }
}

void TfmThreeAxisMDI::DrawLegend(chart::Plot& Plot, QPainter& Painter, const QRect& Field)
{
    DrawLegendClearOfData(Plot, Painter, Field);
}

void TfmThreeAxisMDI::bb0Click()
{
    // Both markers are read once, so every shown curve is written for the same pair of positions.
    const tMarkerValue moving = tMarkerSet::ValueOf(*LineMarker0);
    const tMarkerValue fixed = tMarkerSet::ValueOf(*StaticMarker0);
    for (chart::Series* line : Lines())
        if (line->shown())
            WriteMarkerReadings(moving, fixed, tChartSeriesView(*line), true);
    // Posted once after the loop, whatever the number of curves written, even if none was shown.
    AppBus::Post(WM_MARKERS_SYNC, Tag(), 0);
}

void TfmThreeAxisMDI::acChooseCoordsExecute(QObject*)
{
    TfmChooseCoords::Choose(*this, Lines());
}

void TfmThreeAxisMDI::acToolsSetZeroExecute(QObject*)
{
    // The lambda lets the command ask for readings through the same virtual method the timer uses.
    tZeroLevelCommand::Execute(*this, FSetZero, *tmZero, [this] { tmZeroTimer(); });
}

void TfmThreeAxisMDI::tmZeroTimer()
{
    tZeroLevelCommand::SendReadings(*this, FReadingsOut);
}
