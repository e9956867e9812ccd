#include "sensors/decimal/N757FM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Gauge.h"
#include "platform/Guard.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "services/AppBus.h"
#include "services/Numbers.h"
#include "windows/AnswerDispatcher.h"
#include "windows/ChooseCoordsFM.h"
#include "windows/DeviceText.h"
#include "windows/LegendBox.h"
#include "windows/MarkerReadout.h"
#include "windows/MarkerSet.h"
#include "windows/MultiCurveReadout.h"
#include "windows/SensorWindowRegistry.h"
#include "windows/SetZeroFM.h"
#include "windows/WindowMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {
const tSensorWindowRegistration registration("TfmN757", [](IMainServices* main) {
    return std::make_unique<TfmN757>(main);
});

// The read-out and status prefixes of the four curves (the unit's "c" is the Latin letter here) and
// the export headers (with the Cyrillic "с").
const char* const ValuePrefixes[] = {"ax, м/c^2 = ", "ay, м/c^2 = ", "az, м/c^2 = ", "a, м/c^2 = "};
const char* const ExportHeaders[] = {"ax, м/с^2\t", "ay, м/с^2\t", "az, м/с^2\t", "a, м/с^2\t"};

const QByteArrayList Requeries = {"MIN_VALUE=?", "MAX_VALUE=?", "MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"};

// The gauge shows the signal level cut toward zero; values beyond the int range are pinned.
int Truncated(double v)
{
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(t);
}
} // namespace

TfmN757::TfmN757(IMainServices* mainServices, QWidget* parent) : TfmDatChartMDI(mainServices, parent)
{
    setWindowTitle(QStringLiteral("Акселерометр"));
    FMinY = -160;
    FMaxY = 160;
    FMinX = 0;
    FMaxX = 20;
    FTakesValueRange = true;
    FMarkerButton = true;
    FFollowMarkers = true;
    FOwnModeQuery = true;
    // No averaging in this window.
    edAVG->hide();

    BuildChart(QStringLiteral("a, м/с^2"));
    Plot0->leftAxis().setMinMax(FMinY, FMaxY);
    Line0->setLegend(QStringLiteral("X - Координата"));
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
    Plot0->setOnDrawEnd([this](QPainter& painter, QRect field) { DrawLegend(*Plot0, painter, field); });

    std::vector<tReadoutCurve> curves;
    const std::vector<chart::Series*> lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        curves.push_back({lines[i], QString::fromUtf8(ValuePrefixes[i])});
    auto readout = std::make_unique<tMultiCurveReadout>(std::move(curves));
    FReadout = readout.get();
    SetMouseForm(std::move(readout));
    // The button writes every shown curve.
    disconnect(bb0, &QToolButton::clicked, Markers, nullptr);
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
    acChooseCoords->OnExecute = [this](QObject* sender) { acChooseCoordsExecute(sender); };
    acToolsSetZero = alTools->Add(QStringLiteral("acToolsSetZero"), QStringLiteral("Установка нуля"), QString(),
                                  {QStringLiteral("Ctrl+Alt+Z")});
    acToolsSetZero->OnExecute = [this](QObject* sender) { acToolsSetZeroExecute(sender); };

    pmZero = new QMenu(this);
    pmZero->setObjectName(QStringLiteral("pmZero"));
    pmZero->addAction(QStringLiteral("Относительные показания по:"));
    pmZero->addSeparator();
    const auto addItem = [this](const char* name, const char* caption) {
        QAction* item = pmZero->addAction(QString::fromUtf8(caption));
        item->setObjectName(QLatin1String(name));
        item->setCheckable(true);
        return item;
    };
    miXCoord = addItem("miXCoord", "Х - Координате"); // the first letter is the Cyrillic Х
    miYCoord = addItem("miYCoord", "Y - Координате");
    miZCoord = addItem("miZCoord", "Z - Координате");
    miSum = addItem("miSum", "Сумме координат");
    // The menu stays reachable during a run (an item checked then shifts the points that follow);
    // the button's own command is the action's and obeys its state.
    tbToolsChooseCoords = new QToolButton(tbMDI);
    tbToolsChooseCoords->setObjectName(QStringLiteral("tbToolsChooseCoords"));
    tbToolsChooseCoords->setText(acChooseCoords->text());
    tbToolsChooseCoords->setToolTip(acChooseCoords->Hint());
    tbToolsChooseCoords->setMenu(pmZero);
    tbToolsChooseCoords->setPopupMode(QToolButton::MenuButtonPopup);
    tbToolsChooseCoords->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbMDI->addWidget(tbToolsChooseCoords);
    connect(tbToolsChooseCoords, &QToolButton::clicked, this,
            GuardedSlot([this] { acChooseCoords->Execute(tbToolsChooseCoords); }));

    cbMode = new QComboBox(cbMDI);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    cbMode->setToolTip(QStringLiteral("Выбор типа получаемых данных"));
    cbMode->addItems({QStringLiteral("Ускорение"), QStringLiteral("АЦП")});
    cbMode->setCurrentIndex(0);
    AddBand(cbMode);
    cbRange = new QComboBox(cbMDI);
    cbRange->setObjectName(QStringLiteral("cbRange"));
    cbRange->setToolTip(QStringLiteral("Выбор диапазона измерений"));
    cbRange->addItems({QStringLiteral("±19.6 м/с^2 (2g)"), QStringLiteral("±39.2 м/с^2 (4g)"),
                       QStringLiteral("±78.4 м/с^2 (8g)"), QStringLiteral("±156.8 м/с^2 (16g)")});
    cbRange->setCurrentIndex(-1);
    AddBand(cbRange);
    chIIR = new QCheckBox(QStringLiteral("Фильтрация"), cbMDI);
    chIIR->setObjectName(QStringLiteral("chIIR"));
    AddBand(chIIR);
    connect(chIIR, &QCheckBox::clicked, this, GuardedSlot([this](bool) { chIIRClick(); }));

    tmZero = new QTimer(this);
    tmZero->setObjectName(QStringLiteral("tmZero"));
    tmZero->setInterval(200);
    connect(tmZero, &QTimer::timeout, this, GuardedSlot([this] { tmZeroTimer(); }));

    RegisterExact("MIN_VALUE=?", &TfmN757::OnGetMinValue);
    RegisterExact("MAX_VALUE=?", &TfmN757::OnGetMaxValue);
    RegisterExact("ADC_REF", &TfmN757::OnGetAdcRef);
    RegisterExact("ADC_DROP", &TfmN757::OnGetAdcDrop);
    for (const char* key : {"NOISE=?", "CORRECTOR_20=?", "CORRECTOR_50=?", "CORRECTOR_100=?", "SRC_ID=?", "SRC_CH=?",
                            "RECV_PACKETS=?", "LOST_PACKETS=?"})
        RegisterExact(key, &TfmN757::OnGetParamValue);

    // "N" accelerations, "A" ADC codes; a range is its digit. Every answer, a setting's
    // acknowledgement included, brings the value range and the periods again: the sensor scales
    // its values itself.
    tModeSwitchRow mode;
    mode.Combo = cbMode;
    mode.Query = "MODE=?";
    mode.QueryLength = 1;
    mode.Letters = "NA";
    mode.Settings = {"MODE=N", "MODE=A"};
    mode.SettingLength = 0;
    mode.Requeries = {Requeries.begin(), Requeries.end()};
    mode.RequeryLength = 39;
    mode.RequeryAfterAnswer = true;
    tModeSwitchRow range = mode;
    range.Combo = cbRange;
    range.Query = "RANGE=?";
    range.Letters = "0123";
    range.Settings = {"RANGE=0", "RANGE=1", "RANGE=2", "RANGE=3"};
    // Any other single character names an index outside the list: no range is selected.
    range.OnUnknown = [this](const QByteArray& Answer) {
        if (Trim(Answer).size() == 1)
            cbRange->setCurrentIndex(-1);
    };
    AddModeSwitch(std::move(range));
    AddModeSwitch(std::move(mode));

    for (const char* key : {"CURRENT_X", "CURRENT_Y", "CURRENT_Z"})
        RegisterPrefix(key, &TfmN757::OnCurrent);
    for (const char* key : {"ZERO_X", "ZERO_Y", "ZERO_Z"})
        RegisterPrefix(key, &TfmN757::OnZero);
}

void TfmN757::Init()
{
    TfmDatChartMDI::Init();
    SendCommand("ADC_REF", 39);
    SendCommand("ADC_DROP", 39);
    QueryModeSwitches(); // "RANGE=?", then "MODE=?"
}

void TfmN757::OnGetAdcRef(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    FAdcRef = AnswerNumber(QStringLiteral("TfmN757::OnGetAdcRef"), Request, Answer);
    Handled = true;
}

void TfmN757::OnGetAdcDrop(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    FAdcDrop = AnswerNumber(QStringLiteral("TfmN757::OnGetAdcDrop"), Request, Answer);
    Handled = true;
}

void TfmN757::OnCurrent(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    if (tZeroLevelCommand::ShowReading(FSetZero, Request, Answer))
        Handled = true;
}

void TfmN757::OnZero(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    if (tZeroLevelCommand::StoreZero(FSetZero, Request, Answer))
        Handled = true;
}

void TfmN757::ResetFilters()
{
    for (tIirState& state : FFilter)
        state = tIirState{};
}

void TfmN757::OnStart()
{
    TfmDatChartMDI::OnStart();
    for (chart::Series* line : {Line1, Line2, Line3})
        line->clear();
    ResetFilters();
}

void TfmN757::OnStop()
{
    TfmDatChartMDI::OnStop();
    cgSignal->hide();
}

void TfmN757::SyncMarkerButton()
{
    // Another window's marker button writes nothing here.
    TfmMeasureMDI::SyncMarkerButton();
}

void TfmN757::chIIRClick()
{
    ResetFilters();
}

void TfmN757::AddAxisValues(const std::vector<double>& Values, int Axis, double Period)
{
    chart::Series* line = Lines()[size_t(Axis)];
    const QAction* relative = std::array<QAction*, 3>{miXCoord, miYCoord, miZCoord}[size_t(Axis)];
    for (double v : Values) {
        const int n = line->count();
        if (n == 0)
            FReference[Axis] = v; // the run's first sample, before any filtering
        const double r = relative->isChecked() ? v - FReference[Axis] : v;
        const double y = chIIR->isChecked() ? Filter(FFilter[Axis], r) : r;
        line->addXY(n * Period, y);
        LineMarker0->setTag(line->count() - 1);
    }
}

void TfmN757::ExtendSum(double Period)
{
    const int common = std::min({Line0->count(), Line1->count(), Line2->count()});
    for (int j = Line3->count(); j < common; ++j) {
        const double x = Line0->y(j), y = Line1->y(j), z = Line2->y(j);
        const double m = std::sqrt(z * z + y * y + x * x);
        if (Line3->count() == 0)
            FSumReference = m;
        Line3->addXY(Line3->count() * Period, miSum->isChecked() ? m - FSumReference : m);
    }
}

void TfmN757::AddValues(std::vector<double>& Values, int Channel, int)
{
    const double p = FFreq * 0.001 * 0.001;
    if (Channel == 15) {
        if (!Values.empty()) {
            cgSignal->show();
            cgSignal->SetProgress(Truncated(Values.back()));
        }
        return;
    }
    if (Channel < 0 || Channel > 2)
        return;
    AddAxisValues(Values, Channel, p);
    ExtendSum(p);
    stbData->showMessage(FReadout->NewestValues(*this));
    chart::Series* line = Lines()[size_t(Channel)];
    if (line->count() > 0) {
        const int last = line->count() - 1;
        AutoScaleX(line, line->x(last));
        AutoScaleY(line, line->y(last));
    }
}

void TfmN757::ExportData(QStringList& Lines)
{
    const std::vector<chart::Series*> all = this->Lines();
    std::vector<chart::Series*> shown;
    QString header = QStringLiteral("t, с\t");
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i]->shown()) {
            shown.push_back(all[i]);
            header += QString::fromUtf8(ExportHeaders[i]);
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

void TfmN757::DrawLegend(chart::Plot& Plot, QPainter& Painter, const QRect& Field)
{
    DrawLegendBox(Plot, Painter, Field);
}

void TfmN757::bb0Click()
{
    const tMarkerValue moving = tMarkerSet::ValueOf(*LineMarker0);
    const tMarkerValue fixed = tMarkerSet::ValueOf(*StaticMarker0);
    for (chart::Series* line : Lines())
        if (line->shown())
            WriteMarkerReadings(moving, fixed, tChartSeriesView(*line), true);
    AppBus::Post(WM_MARKERS_SYNC, Tag(), 0);
}

void TfmN757::acChooseCoordsExecute(QObject*)
{
    TfmChooseCoords::Choose(*this, Lines());
}

void TfmN757::acToolsSetZeroExecute(QObject*)
{
    tZeroLevelCommand::Execute(*this, FSetZero, *tmZero, [this] { tmZeroTimer(); });
}

void TfmN757::tmZeroTimer()
{
    tZeroLevelCommand::SendReadings(*this, FReadingsOut);
}
