/*
 * Collects samples of two channels, reduces them to pairs and plots the pairs against time and, in
 * the notebook layout, also against each other. BuildViews creates the layout FDesign asks for,
 * and later code tells the layouts apart by null pointers and by whether Plot0 and Plot1 are the
 * same plot. AddValues queues samples, MakePairs turns equal blocks from both queues into points
 * with one index in every series, and ScaleAndShow updates axes and status. That common index lets
 * a click on one plot set the markers of all plots. The device has one selected channel at a time,
 * so it must be selected before its range, mode or table is asked for.
 */
#include "windows/TwoChannelMDIFM.h"
#include "platform/ReadoutLabel.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/AppBus.h"
#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "windows/CalibrationSession.h"
#include "windows/DeviceText.h"
#include "windows/MarkerReadout.h"
#include "windows/MySensor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A pair of range fields holds another range while one operation runs, and gets its own back
// however the operation ends.
class tRangeSwap {
public:
    // The two fields are held by reference and must outlive this object, while the other range is
    // taken by value. The old values are saved in the initialiser list, before the body overwrites
    // them.
    tRangeSwap(double& min, double& max, double otherMin, double otherMax)
        : FMin(min), FMax(max), FOldMin(min), FOldMax(max)
    {
        FMin = otherMin;
        FMax = otherMax;
    }
    // Runs on return and on an exception alike. It also discards anything written to the fields
    // meanwhile, so a caller that wants a changed range must copy it out before the scope ends.
    ~tRangeSwap()
    {
        FMin = FOldMin;
        FMax = FOldMax;
    }
    // A copy would put the old range back a second time, at some later moment, so copying is ruled
    // out.
    tRangeSwap(const tRangeSwap&) = delete;
    tRangeSwap& operator=(const tRangeSwap&) = delete;

private:
    double& FMin;
    double& FMax;
    double FOldMin, FOldMax;
};

// The position of a letter is the index of its item in cbInterpol: L is 0, S is 1 and A is 2. The
// constructor keeps at most three items there.
const char kModeLetters[] = {'L', 'S', 'A'};

void SetAxis(chart::Axis& axis, const tTwoChannelAxis& design)
{
    axis.setCaption(design.Caption);
    axis.setMinMax(design.Min, design.Max);
    // Zero or fewer ticks, like an empty label format below, means that the design leaves the axis
    // at its own default.
    if (design.Ticks > 0)
        axis.setTickCount(design.Ticks);
    if (!design.Labels.isEmpty())
        axis.setLabelFormat(design.Labels);
}

// The page index is the order of the calls. BuildViews makes the X-Y page first, index 0, and the
// time page second, index 1, and TimePageShown relies on this.
QWidget* Page(QStackedWidget* nb)
{
    auto* page = new QWidget(nb);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    nb->addWidget(page);
    return page;
}

} // namespace

TfmTwoChannelMDI::TfmTwoChannelMDI(const tTwoChannelDesign& Form, IMainServices* mainServices, QWidget* parent)
    : TfmDatCMeasureMDI(mainServices, parent), FChannel1Format(Form.Channel1Format.value_or(QString())), FDesign(Form)
{
    // The sensor converts with its own table only: no copy of it is made here.
    while (cbInterpol->count() > 3)
        cbInterpol->removeItem(cbInterpol->count() - 1);
    // Index -1 leaves nothing chosen until OnMode recognises a letter in the device's answer.
    cbInterpol->setCurrentIndex(-1);
    cbInterpol->setVisible(FDesign.Interpolation);

    lbData = new tReadoutLabel(cbMDI);
    lbData->setObjectName(QStringLiteral("lbData"));
    QFont font = lbData->font();
    font.setBold(true);
    lbData->setFont(font);
    // The label stays hidden until SetReadout has a text for it.
    lbData->hide();
    AddBand(lbData);

    if (FDesign.Views == tTwoChannelDesign::tViews::XYNotebook) {
        cbView = new QComboBox(cbMDI);
        cbView->setObjectName(QStringLiteral("cbView"));
        cbView->addItems(FDesign.PageCaptions);
        // activated is emitted only when the user picks an item. Code that calls setCurrentIndex
        // must therefore call cbViewChange itself, as AfterConstruction and InitExperiment do.
        connect(cbView, &QComboBox::activated, this, GuardedSlot([this](int) { cbViewChange(); }));
        AddBand(cbView);
    }
    if (!FDesign.ChannelItems.isEmpty()) {
        cbChannel = new QComboBox(cbMDI);
        cbChannel->setObjectName(QStringLiteral("cbChannel"));
        cbChannel->addItems(FDesign.ChannelItems);
        cbChannel->setCurrentIndex(FDesign.ChannelItem);
        // Because activated ignores changes made by code, SetSelector can follow the device's
        // answers without sending a new selection back to it.
        connect(cbChannel, &QComboBox::activated, this, GuardedSlot([this](int) { cbChannelChange(); }));
        AddBand(cbChannel);
    }

    // nb exists only after this call, and only in the notebook layout. FirstPage is then clamped
    // to the pages there are, so 5 with two pages opens page 1.
    BuildViews();
    if (nb)
        nb->setCurrentIndex(std::clamp(FDesign.FirstPage, 0, nb->count() - 1));

    using W = TfmTwoChannelMDI;
    // For the query the channel number is in the answer, while for a setting it is in the request
    // itself, so the two have separate handlers.
    RegisterExact(FDesign.SelectWord + "=?", &W::OnGetSubChannel);
    RegisterPrefix(FDesign.SelectWord, &W::OnSubChannel);
}

TfmTwoChannelMDI::~TfmTwoChannelMDI() = default;

// --- form ---------------------------------------------------------------------------------------

chart::Plot* TfmTwoChannelMDI::MakePlot(QWidget* parent, const tTwoChannelPlot& design)
{
    auto* plot = new chart::Plot(parent);
    plot->setObjectName(design.Name);
    SetAxis(plot->leftAxis(), design.Left);
    SetAxis(plot->bottomAxis(), design.Bottom);
    plot->setZoomShiftKeys(Qt::AltModifier);
    plot->setOnMouseUp([this, plot](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
        // The markers are looked up at the moment of the click, because AddMarkers runs after
        // MakePlot. The pixel position is converted by the axes of the series that carries the
        // markers.
        const tPlotMarkers* m = MarkersOf(plot);
        if (m)
            PlotClick(*plot, button, m->Series->xAxis().valueAtPixel(pos.x()), m->Series->yAxis().valueAtPixel(pos.y()));
    });
    plot->setOnDoubleClick([this, plot] { PlotDblClick(*plot); });
    plot->setOnAxisZoom([this](chart::Axis& axis, double, double, bool& canZoom) { PlotAxisZoom(axis, canZoom); });
    // The filter reports when a plot moves or changes size, which PlaceButtons needs because the
    // buttons lie over the plot and in no layout.
    plot->installEventFilter(this);
    return plot;
}

chart::Series& TfmTwoChannelMDI::MakeSeries(chart::Plot& plot, const QString& name, chart::SeriesKind kind,
                                            const QColor& colour)
{
    // The plot hands back a reference, and BuildViews keeps its address in a member, so a series
    // has to stay in place as long as the window uses it.
    chart::Series& series = plot.addSeries(name, kind);
    series.setPen(QPen(colour, 2));
    series.setPointsVisible(false);
    return series;
}

void TfmTwoChannelMDI::AddMarkers(chart::Plot& plot, chart::Series& series, const QString& suffix)
{
    const auto make = [&plot](const QString& name, chart::MarkerRole role, const QColor& colour, double position) {
        chart::LineMarker& marker = plot.addMarker(name, chart::Orientation::Vertical, role);
        marker.setPen(QPen(colour, 2));
        marker.setPosition(position);
        // Tag -1 says that no point has been chosen yet. The starting positions are not seen, as a
        // marker is hidden until PlaceMarkers puts it on a point.
        marker.setTag(-1);
        marker.setVisible(false);
        return &marker;
    };
    tPlotMarkers m;
    m.Plot = &plot;
    m.Series = &series;
    m.Static = make(QStringLiteral("StaticMarker") + suffix, chart::MarkerRole::Static, QColor(0, 255, 0), 20);
    m.Moving = make(QStringLiteral("LineMarker") + suffix, chart::MarkerRole::Moving, Qt::yellow, 40);
    // MarkersOf returns pointers into FMarkers, so it should grow only while the views are being
    // built.
    FMarkers.push_back(m);
}

QToolButton* TfmTwoChannelMDI::MakeButton(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    button->setFixedSize(26, 25);
    // Buttons start hidden and come up in OnStop. The hidden state also works as a gate, since
    // PlotClick ignores clicks while the gate button is hidden.
    button->hide();
    connect(button, &QToolButton::clicked, this, GuardedSlot([this, button](bool) { MarkerButtonClick(button); }));
    return button;
}

void TfmTwoChannelMDI::BuildViews()
{
    // Plots are taken by position. The first access to each uses at(), which throws for a design
    // with too few plots, and this is why the plain indexing after it stays in range.
    const std::vector<tTwoChannelPlot>& plots = FDesign.Plots;
    // Builds the two time plots, channel 0 above channel 1, and sets Splitter1, Plot0 and Plot1 on
    // the way. Collapsing is off so that neither plot can be dragged down to nothing.
    const auto stacked = [this](QWidget* parent, const tTwoChannelPlot& top, const tTwoChannelPlot& rest) {
        Splitter1 = new QSplitter(Qt::Vertical, parent);
        Splitter1->setObjectName(QStringLiteral("Splitter1"));
        Splitter1->setChildrenCollapsible(false);
        Plot0 = MakePlot(Splitter1, top);
        Plot1 = MakePlot(Splitter1, rest);
        Splitter1->addWidget(Plot0);
        Splitter1->addWidget(Plot1);
        return Splitter1;
    };
    switch (FDesign.Views) {
    case tTwoChannelDesign::tViews::XYNotebook: {
        nb = new QStackedWidget(this);
        nb->setObjectName(QStringLiteral("nb"));
        QWidget* xyPage = Page(nb);
        PlotXY = MakePlot(xyPage, plots.at(0));
        xyPage->layout()->addWidget(PlotXY);
        QWidget* timePage = Page(nb);
        timePage->layout()->addWidget(stacked(timePage, plots.at(1), plots.at(2)));
        ClientLayout()->addWidget(nb);
        LineXY = &MakeSeries(*PlotXY, plots[0].Series, chart::SeriesKind::Ordered, Qt::red);
        Line0 = &MakeSeries(*Plot0, plots[1].Series, chart::SeriesKind::Time, Qt::red);
        Line1 = &MakeSeries(*Plot1, plots[2].Series, chart::SeriesKind::Time, Qt::red);
        AddMarkers(*PlotXY, *LineXY, plots[0].MarkerSuffix);
        AddMarkers(*Plot0, *Line0, plots[1].MarkerSuffix);
        AddMarkers(*Plot1, *Line1, plots[2].MarkerSuffix);
        // Each button is a child of its page and so appears and disappears with that page.
        bb0 = MakeButton(xyPage, "bb0");
        bb1 = MakeButton(timePage, "bb1");
        break;
    }
    case tTwoChannelDesign::tViews::StackedPlots:
        ClientLayout()->addWidget(stacked(this, plots.at(0), plots.at(1)));
        Line0 = &MakeSeries(*Plot0, plots[0].Series, chart::SeriesKind::Time, Qt::red);
        Line1 = &MakeSeries(*Plot1, plots[1].Series, chart::SeriesKind::Time, Qt::red);
        AddMarkers(*Plot0, *Line0, plots[0].MarkerSuffix);
        AddMarkers(*Plot1, *Line1, plots[1].MarkerSuffix);
        // This layout has bb1 only and bb0 stays null, which is the case GateButton falls back
        // for.
        bb1 = MakeButton(this, "bb1");
        break;
    case tTwoChannelDesign::tViews::OnePlot:
        // Both pointers name one plot here, and other methods test Plot1 == Plot0 to see that the
        // channels share their axes. Only Line0 gets markers, while each line has a button of its
        // own.
        Plot0 = Plot1 = MakePlot(this, plots.at(0));
        ClientLayout()->addWidget(Plot0);
        Line0 = &MakeSeries(*Plot0, plots[0].Series, chart::SeriesKind::Time, Qt::red);
        Line1 = &MakeSeries(*Plot0, FDesign.SecondSeries, chart::SeriesKind::Time, Qt::blue);
        AddMarkers(*Plot0, *Line0, plots[0].MarkerSuffix);
        bb0 = MakeButton(this, "bb0");
        bb1 = MakeButton(this, "bb1");
        break;
    }
}

const TfmTwoChannelMDI::tPlotMarkers* TfmTwoChannelMDI::MarkersOf(const chart::Plot* Plot) const
{
    for (const tPlotMarkers& m : FMarkers)
        if (m.Plot == Plot)
            return &m;
    // Null means that the plot carries no markers, and PlotClick and the mouse callback drop the
    // click in that case.
    return nullptr;
}

QToolButton* TfmTwoChannelMDI::GateButton() const
{
    // One button can stand for both because OnStart hides and OnStop shows them together.
    return bb0 ? bb0 : bb1;
}

bool TfmTwoChannelMDI::TimePageShown() const
{
    return nb && nb->currentIndex() == 1;
}

void TfmTwoChannelMDI::ShowPage(int Page)
{
    // Without a notebook, or with an index outside it such as the -1 of an empty selection, the
    // call does nothing. Callers therefore need no check of their own.
    if (nb && Page >= 0 && Page < nb->count())
        nb->setCurrentIndex(Page);
}

void TfmTwoChannelMDI::AfterConstruction()
{
    TfmDatCMeasureMDI::AfterConstruction();
    if (!cbView)
        return;
    // Going through cbViewChange, rather than only setting the page as the constructor does, also
    // brings the Y axis actions in line with the page.
    cbView->setCurrentIndex(FDesign.FirstPage);
    cbViewChange();
}

void TfmTwoChannelMDI::FormResize()
{
    TfmDatCMeasureMDI::FormResize();
    // The upper time plot takes half of what the control bar and the status bar leave.
    // Side by side (a low window) the plots share the width evenly instead.
    if (Splitter1 && Splitter1->orientation() == Qt::Vertical) {
        // With a window 700 high, a control bar of 40 and a status bar of 20, half is 320. If the
        // splitter has 630 left without its handle, the plots get 320 and 310.
        const int half = (height() - cbMDI->height() - (stbData ? stbData->height() : 0)) / 2;
        const int total = std::max(0, Splitter1->height() - Splitter1->handleWidth());
        // In a window too low for this split the second size would be zero or negative, so the
        // splitter keeps what it has.
        if (half > 0 && total > half)
            Splitter1->setSizes({half, total - half});
    }
    // The buttons come last, since the sizes set above move the edges they are aligned to.
    PlaceButtons();
}

void TfmTwoChannelMDI::PlaceButtons()
{
    // 5 pixels inside the top right corner of the X-Y plot (both notebook pages lie alike, so
    // the time page's button stands at the same place), else of the upper time plot.
    QRect field;
    // The X-Y plot's geometry is relative to its page, and bb0 is a child of that page, so it can
    // be used as it is. Without that plot the buttons are children of the window, and Plot0's
    // corner has to be mapped to the window first.
    if (PlotXY)
        field = PlotXY->geometry();
    else
        field = QRect(Plot0->mapTo(this, QPoint(0, 0)), Plot0->size());
    if (bb1) {
        // QRect::right() is left + width - 1, hence the + 1. For a field from 0 with a width of
        // 600, a 26 pixel button lands at 600 - 26 - 5 = 569.
        bb1->move(field.right() + 1 - bb1->width() - 5, field.top() + 5);
        bb1->raise();
    }
    if (bb0) {
        // On a single plot both buttons share the corner, so bb0 goes to the left of bb1: with bb1
        // at 569 it stands at 538. This needs bb1 to be placed first.
        const int left = FDesign.Views == tTwoChannelDesign::tViews::OnePlot ? bb1->x() - bb0->width() - 5
                                                                         : field.right() + 1 - bb0->width() - 5;
        bb0->move(left, field.top() + 5);
        bb0->raise();
    }
}

bool TfmTwoChannelMDI::eventFilter(QObject* watched, QEvent* event)
{
    // The buttons follow the plot whatever moved it (the splitter, the control bar's height).
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move)
        && (watched == PlotXY || (!PlotXY && watched == Plot0)))
        Guard([this] { PlaceButtons(); });
    // The event is never consumed here. The base class sees it too and decides the result.
    return TfmDatCMeasureMDI::eventFilter(watched, event);
}

// --- answers ------------------------------------------------------------------------------------

void TfmTwoChannelMDI::SetSelector(int value)
{
    // Only 0 and 1 have an item. Another number, 2 for instance, clears the selection rather than
    // leave a wrong channel showing.
    if (cbChannel)
        cbChannel->setCurrentIndex(value == 0 || value == 1 ? value : -1);
}

void TfmTwoChannelMDI::OnGetSubChannel(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    const int value = StrToIntDef(DeviceText(Answer), -1);
    // -1 is the mark for text that is not a number. Such an answer changes nothing and leaves
    // Handled as it came in.
    if (value == -1)
        return;
    FSubChannel = uint8_t(value);
    SetSelector(value);
    Handled = true;
}

void TfmTwoChannelMDI::OnSubChannel(const QByteArray& Request, const QByteArray&, bool& Handled)
{
    // The number comes from the request, so the selector also follows the selections that this
    // window sends by itself, as OnMode does.
    const int value = SettingNumber(Request);
    if (value == -1)
        return;
    FSubChannel = uint8_t(value);
    SetSelector(value);
    Handled = true;
}

void TfmTwoChannelMDI::OnMode(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // Only a single known letter moves the combo. A longer answer or another letter keeps the
    // current item, and the queries below are still sent.
    if (Answer.size() == 1) {
        const char* found = std::find(std::begin(kModeLetters), std::end(kModeLetters), Answer[0]);
        if (found != std::end(kModeLetters))
            cbInterpol->setCurrentIndex(int(found - kModeLetters));
    }
    OnModeAnswered();
    // Both ranges again, ending on the channel the selector shows.
    const int shown = cbChannel ? cbChannel->currentIndex() : -1;
    // With channel 1 shown, this selects 0, reads its range, then selects 1 and reads again, so
    // the device ends on the shown channel. The index was saved beforehand because the answers to
    // these selections move the selector. With no channel shown neither range is asked for.
    if (shown == 0 || shown == 1) {
        SelectSubChannel(1 - shown);
        ReadRange();
        SelectSubChannel(shown);
        ReadRange();
    }
    for (const char* query : {"MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"})
        SendCommand(query, 39);
    Handled = true;
}

void TfmTwoChannelMDI::StoreRange(const QByteArray& Answer, bool Max)
{
    // The calibration dialog, when open, has the text already; the range changes only while no
    // table is being edited.
    if (tmCalibrate->isActive())
        return;
    const double value = StrToFloatEx(DeviceText(Answer));
    // The answer does not say which channel it belongs to, so the range goes to the channel
    // selected now. Each value other than 0 counts as channel 1.
    const int channel = SelectedChannel();
    if (channel == 0)
        (Max ? FMaxY : FMinY) = value;
    else
        (Max ? FChannel1Max : FChannel1Min) = value;
    // The field is already updated at this point, so OnRangeStored can adjust the stored range
    // before it reaches the axes.
    OnRangeStored(channel, Max);
    ApplyChannelRange(channel);
}

void TfmTwoChannelMDI::OnGetMinValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    Handled = true;
    // The session gets the text before StoreRange, which may return early while a table is being
    // edited.
    Session().TakeMin(Answer);
    StoreRange(Answer, false);
}

void TfmTwoChannelMDI::OnGetMaxValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    Handled = true;
    Session().TakeMax(Answer);
    StoreRange(Answer, true);
}

void TfmTwoChannelMDI::ApplyChannelRange(int Channel)
{
    // Without a notebook each channel's range goes straight to a value axis, and no page has to be
    // switched.
    if (!nb) {
        if (Channel == 0)
            SetYRange(FMinY, FMaxY);
        else
            Plot1->leftAxis().setMinMax(FChannel1Min, FChannel1Max);
        return;
    }
    // Channel 1's axes are the X-Y page's X axis: SetXRange reaches them on that page only.
    if (TimePageShown()) {
        // The time page is left for a moment so that SetXRange acts on channel 1's axes.
        // FNotebookTag remembers that it has to come back.
        ShowPage(0);
        FNotebookTag = 1;
    }
    if (Channel == 1) {
        // Say time runs from 0 to 20 and channel 1 from -5 to 5. Inside this block FMinX and FMaxX
        // are -5 and 5, so SetXRange and its base see channel 1's range, and afterwards they are 0
        // and 20 again.
        tRangeSwap swap(FMinX, FMaxX, FChannel1Min, FChannel1Max);
        SetXRange(FMinX, FMaxX);
    } else {
        SetYRange(FMinY, FMaxY);
    }
    // Only the visit begun above is undone. If the X-Y page was showing from the start, it stays.
    if (FNotebookTag == 1) {
        ShowPage(1);
        FNotebookTag = 0;
    }
}

// --- commands -----------------------------------------------------------------------------------

void TfmTwoChannelMDI::SelectSubChannel(int Channel)
{
    // What is asked for after this, such as range, mode and table, concerns the channel named
    // here, so the command has to go out before those queries.
    SendCommand(FDesign.SelectWord + '=' + QByteArray::number(Channel), 0);
}

// Asks for both ends of the selected channel's range. The answers arrive in OnGetMinValue and
// OnGetMaxValue, which store and apply them one at a time.
void TfmTwoChannelMDI::ReadRange()
{
    SendCommand("MIN_VALUE=?", 39);
    SendCommand("MAX_VALUE=?", 39);
}

void TfmTwoChannelMDI::Init()
{
    // metaObject() is virtual, so the log shows the name of the actual window class and not of
    // this base.
    const QString name = QString::fromLatin1(metaObject()->className());
    LogWrite(name + QStringLiteral("::Init Start"));
    // The qualified call to TfmDatMeasureMDI leaves out the Init of TfmDatCMeasureMDI for designs
    // without that step. InitExperiment makes the same choice and should be kept in agreement.
    if (FDesign.InitStep == tTwoChannelDesign::tInitStep::Calibrated)
        TfmDatCMeasureMDI::Init();
    else
        TfmDatMeasureMDI::Init();
    SendCommand("ADC_REF", 39);
    SendCommand("ADC_DROP", 39);
    // The selection comes first in each round, since the queries after it refer to the selected
    // channel. The device is left on channel 1 when the loop ends.
    for (int channel : {0, 1}) {
        SelectSubChannel(channel);
        SendCommand("MODE=?", 1);
        ReadRange();
        SendCommand("TABLE=?", 1);
        SubChannelQueries();
    }
    LogWrite(name + QStringLiteral("::Init Stop"));
}

void TfmTwoChannelMDI::InitExperiment(const tMySensor& Sensor)
{
    const QString name = QString::fromLatin1(metaObject()->className());
    LogWrite(name + QStringLiteral("::InitExperiment Start"));
    // Each limit starts from its default and is then overwritten by a readable parameter, so one
    // may come from the experiment while the other stays at the default.
    if (const std::optional<tTwoChannelDesign::tLimitKeys>& keys = FDesign.Channel1Limits) {
        // A missing or unreadable limit keeps its default.
        double low = keys->MinDefault, high = keys->MaxDefault;
        TryStrToFloatEx(Sensor.Param(keys->MinKey), low);
        TryStrToFloatEx(Sensor.Param(keys->MaxKey), high);
        ShowChannel1Limits(low, high);
    }
    if (FDesign.InitStep == tTwoChannelDesign::tInitStep::Calibrated)
        TfmDatCMeasureMDI::InitExperiment(Sensor);
    else
        TfmDatMeasureMDI::InitExperiment(Sensor);
    // The page is set after the limits because ShowChannel1Limits ends on the time page. An
    // experiment without a Page parameter opens the first page.
    if (cbView) {
        cbView->setCurrentIndex(Sensor.ParamInt(QStringLiteral("Page"), 0));
        cbViewChange();
    }
    LogWrite(name + QStringLiteral("::InitExperiment Stop"));
}

void TfmTwoChannelMDI::cbChannelChange()
{
    // The selection must precede the range and table queries, or they would be answered for the
    // channel chosen before.
    SelectSubChannel(cbChannel->currentIndex());
    ReadRange();
    SendCommand("TABLE=?", 1);
}

void TfmTwoChannelMDI::cbViewChange()
{
    // The page has to change first, because ApplyYAxisRule looks at the page that is showing.
    ShowPage(cbView ? cbView->currentIndex() : 0);
    ApplyYAxisRule();
}

void TfmTwoChannelMDI::ApplyYAxisRule()
{
    bool enabled = false;
    switch (FDesign.Views) {
    case tTwoChannelDesign::tViews::XYNotebook:
        // On the X-Y page the actions are on between runs and also while the curve has no points.
        // isHidden() tells whether the button itself was hidden, so the result does not depend on
        // the page or the window being visible.
        enabled = !TimePageShown() && (!bb0->isHidden() || LineXY->count() == 0);
        break;
    case tTwoChannelDesign::tViews::StackedPlots:
        enabled = !GateButton()->isHidden();
        break;
    case tTwoChannelDesign::tViews::OnePlot:
        // With one plot the rule has nothing to decide, and the actions keep the state others gave
        // them.
        return;
    }
    for (tAction* a : alYAxis->Actions())
        a->SetEnabled(enabled);
}

void TfmTwoChannelMDI::acChangeXLimitsExecute(QObject* Sender)
{
    // Outside the X-Y page the X axis is time and the base dialog can edit FMinX and FMaxX
    // directly.
    if (!nb || TimePageShown()) {
        TfmMeasureMDI::acChangeXLimitsExecute(Sender);
        return;
    }
    // On the X-Y page the dialog edits channel 1's range, in channel 1's format.
    const QString format = FFormatX;
    tRangeSwap swap(FMinX, FMaxX, FChannel1Min, FChannel1Max);
    FFormatX = FDesign.Channel1Format ? FChannel1Format : FFormatY;
    // The two guards end in reverse order, first the format and then the range, also when the
    // dialog throws. The format was copied before it was replaced, so the lambda holds the old
    // one.
    tScopeExit restore([this, format] { FFormatX = format; });
    TfmMeasureMDI::acChangeXLimitsExecute(Sender);
    // The edited limits have to be taken out here, because swap puts the time range back into
    // FMinX and FMaxX when the method ends.
    FChannel1Min = FMinX;
    FChannel1Max = FMaxX;
}

void TfmTwoChannelMDI::ShowChannel1Limits(double Min, double Max)
{
    // SetXRange reaches channel 1's axes only while the X-Y page is showing, so that page comes up
    // first.
    if (TimePageShown()) {
        ShowPage(0);
        FNotebookTag = 1;
    }
    {
        tRangeSwap swap(FMinX, FMaxX, Min, Max);
        SetXRange(FMinX, FMaxX);
    }
    // Ends on the time page whichever page was showing before. A caller that wants another page
    // has to choose it afterwards.
    ShowPage(1);
    FNotebookTag = 0;
}

std::pair<double, double> TfmTwoChannelMDI::ExperimentChannel1Limits(const tMySensor& Sensor, double DefaultMin,
                                                                     double DefaultMax)
{
    double low = DefaultMin, high = DefaultMax;
    // The default is set again after a failed conversion, so whatever the attempt left in the
    // variable is not used. With defaults 0 and 10, an X_MIN of -5 and no X_MAX the result is -5
    // and 10.
    if (!TryStrToFloatEx(Sensor.Param(QStringLiteral("X_MIN")), low))
        low = DefaultMin;
    if (!TryStrToFloatEx(Sensor.Param(QStringLiteral("X_MAX")), high))
        high = DefaultMax;
    return {low, high};
}

void TfmTwoChannelMDI::TakeChannel1Format(const tMySensor& Sensor)
{
    // Without the parameter the format from the design stays. A parameter that is present but
    // empty does replace it.
    if (Sensor.HasParam(QStringLiteral("FormatY1")))
        FChannel1Format = Sensor.Param(QStringLiteral("FormatY1"));
}

// --- ranges -------------------------------------------------------------------------------------

void TfmTwoChannelMDI::SetXRange(double Min, double Max)
{
    TfmDatCMeasureMDI::SetXRange(Min, Max);
    // The page showing decides what X means. On the X-Y page it is channel 1, which is the bottom
    // axis there and the left axis of the lower time plot; otherwise it is time, on both bottom
    // axes.
    if (nb && !TimePageShown()) {
        PlotXY->bottomAxis().setMinMax(Min, Max);
        Plot1->leftAxis().setMinMax(Min, Max);
        return;
    }
    Plot0->bottomAxis().setMinMax(Min, Max);
    Plot1->bottomAxis().setMinMax(Min, Max);
}

void TfmTwoChannelMDI::SetYRange(double Min, double Max)
{
    TfmDatCMeasureMDI::SetYRange(Min, Max);
    // Channel 0 is the vertical axis of the X-Y plot and of the upper time plot, so both follow.
    // The lower plot of a stacked pair belongs to channel 1 and is not touched.
    if (PlotXY)
        PlotXY->leftAxis().setMinMax(Min, Max);
    Plot0->leftAxis().setMinMax(Min, Max);
}

// --- runs ---------------------------------------------------------------------------------------

void TfmTwoChannelMDI::OnStart()
{
    TfmDatCMeasureMDI::OnStart();
    // The count is copied after the base start has read it, and MakePairs works with this copy, so
    // each point of the run is spaced by the same number of samples.
    FBlockCount = FAvgCount; // the averaging count the framework's start read
    SetActionsEnabled(false);
    for (chart::Series* s : {LineXY, Line0, Line1})
        if (s)
            s->clear();
    Plot0->bottomAxis().setMinMax(FMinX, FMaxX);
    Plot1->bottomAxis().setMinMax(FMinX, FMaxX);
    Plot0->leftAxis().setMinMax(FMinY, FMaxY);
    // On a shared plot this would replace channel 0's range that was just set on the same left
    // axis.
    if (Plot1 != Plot0)
        Plot1->leftAxis().setMinMax(FChannel1Min, FChannel1Max);
    if (PlotXY) {
        PlotXY->bottomAxis().setMinMax(FChannel1Min, FChannel1Max);
        PlotXY->leftAxis().setMinMax(FMinY, FMaxY);
    }
    for (const tPlotMarkers& m : FMarkers) {
        // Markers go back to tag 0, the first point, and those of the time plots also to position
        // 0. ShowReadout then gives the plain time while no static marker has been set. Zooming
        // and panning stay locked until OnStop.
        for (chart::LineMarker* marker : {m.Static, m.Moving}) {
            marker->setVisible(false);
            marker->setTag(0);
            if (m.Plot != PlotXY)
                marker->setPosition(0);
        }
        m.Plot->setZoom(chart::ZoomPan::None);
        m.Plot->setPan(chart::ZoomPan::None);
    }
    // Hiding the buttons also shuts off marker clicks for the length of the run.
    for (QToolButton* b : {bb0, bb1})
        if (b)
            b->hide();
    // Samples left without a partner in the last run would otherwise be paired with the first ones
    // of this run.
    FSamples0.clear();
    FSamples1.clear();
    if (cbChannel)
        cbChannel->setEnabled(false);
    for (QWidget* w : FRunControls)
        w->setEnabled(false);
}

void TfmTwoChannelMDI::OnStop()
{
    TfmDatCMeasureMDI::OnStop();
    // This comes before ApplyYAxisRule so that the rule has the last word on the Y axis actions.
    SetActionsEnabled(true);
    // Before the buttons come back: on the X-Y page a run with points leaves the Y tools off.
    ApplyYAxisRule();
    // With a single plot the same object is visited twice, which only sets the same modes again.
    for (chart::Plot* plot : {PlotXY, Plot0, Plot1})
        if (plot) {
            plot->setZoom(chart::ZoomPan::Both);
            plot->setPan(chart::ZoomPan::Both);
        }
    for (QToolButton* b : {bb0, bb1})
        if (b)
            b->show();
    if (cbChannel)
        cbChannel->setEnabled(true);
    for (QWidget* w : FRunControls)
        w->setEnabled(true);
}

void TfmTwoChannelMDI::AddValues(std::vector<double>& Values, int Channel, int)
{
    // A batch belongs to one channel, and the queues may differ in length until the other channel
    // catches up. Values of further channels are not queued.
    if (Channel == 0)
        FSamples0.insert(FSamples0.end(), Values.begin(), Values.end());
    else if (Channel == 1)
        FSamples1.insert(FSamples1.end(), Values.begin(), Values.end());
    MakePairs();
    ScaleAndShow();
}

void TfmTwoChannelMDI::MakePairs()
{
    // A count below 1 makes no point: nothing would ever leave the queues.
    const int n = FBlockCount;
    if (n < 1)
        return;
    // FFreq is in microseconds, so 10000 gives a period of 0.01 seconds.
    const double period = FFreq * 0.001 * 0.001;
    const bool sums = FDesign.SumsWithoutAveraging && !chAVG->isChecked();
    for (;;) {
        // Repeats until the shorter queue holds fewer than n samples. With n = 4 and queues of 10
        // and 9, blocks of N give two points and leave 2 and 1 samples. The other block kind takes
        // all 9 at once, giving one point and leaving 1 and 0.
        const size_t shorter = std::min(FSamples0.size(), FSamples1.size());
        if (shorter < size_t(n))
            return;
        const size_t b = FDesign.Block == tTwoChannelDesign::tBlock::N ? size_t(n) : shorter;
        double m0 = 0, m1 = 0;
        for (size_t i = 0; i < b; ++i) {
            m0 += FSamples0[i];
            m1 += FSamples1[i];
        }
        m0 /= double(b);
        m1 /= double(b);
        // The mean times the block size is the sum again: samples 1, 2, 3 and 4 have the mean 2.5
        // and give 10 here.
        if (sums) {
            m0 *= double(b);
            m1 *= double(b);
        }
        // The hook gets the finished means or sums before any series does, so all curves of a pair
        // are drawn from the same numbers.
        PairValues(m0, m1);
        // The count is read before the new point is added, and points are n periods apart. With a
        // period of 0.01 and n = 4 the third point starts at 2 * 0.01 * 4 = 0.08, and BlockMiddle
        // moves it by half a block to 0.10.
        double t = Line0->count() * period * n;
        if (FDesign.Time == tTwoChannelDesign::tTime::BlockMiddle)
            t += period * 0.5 * n;
        if (LineXY)
            LineXY->addXY(m1, m0);
        // Every pair adds one point to each series. This keeps the indexes equal, and the markers,
        // the read-out and the export depend on it.
        Line0->addXY(t, m0);
        Line1->addXY(t, m1);
        // The same number leaves both queues, so the fronts stay aligned. It never exceeds the
        // shorter queue, as both block kinds are bounded by it.
        FSamples0.erase(FSamples0.begin(), FSamples0.begin() + qsizetype(b));
        FSamples1.erase(FSamples1.begin(), FSamples1.begin() + qsizetype(b));
    }
}

void TfmTwoChannelMDI::ScaleAndShow()
{
    if (LineXY && LineXY->count() > 0) {
        const int last = LineXY->count() - 1;
        {
            // The X of this curve is channel 1, so its scaling has to work with channel 1's range.
            // The inner block ends the swap before the time curves, whose X scaling needs the time
            // range.
            tRangeSwap swap(FMinX, FMaxX, FChannel1Min, FChannel1Max);
            AutoScaleX(LineXY, LineXY->x(last));
        }
        AutoScaleY(LineXY, LineXY->y(last));
    }
    // With no points yet there is no text, and the message already in the status bar stays.
    if (const std::optional<QString> status = StatusLine())
        stbData->showMessage(*status);
    if (Line0->count() > 0) {
        const int last = Line0->count() - 1;
        AutoScaleX(Line0, Line0->x(last));
        AutoScaleY(Line0, Line0->y(last));
    }
    if (Line1->count() > 0) {
        const int last = Line1->count() - 1;
        AutoScaleX(Line1, Line1->x(last));
        // On its own axis channel 1 scales by its own range; sharing channel 0's axis, by that.
        if (Plot1 == Plot0) {
            AutoScaleY(Line1, Line1->y(last));
        } else {
            tRangeSwap swap(FMinY, FMaxY, FChannel1Min, FChannel1Max);
            AutoScaleY(Line1, Line1->y(last));
        }
    }
}

std::optional<QString> TfmTwoChannelMDI::StatusLine() const
{
    // Checked first because the text below takes the point at count() - 1, which an empty series
    // does not have. The X-Y series can answer for all three, since they are filled together.
    const bool points = LineXY ? LineXY->count() > 0 : Line0->count() > 0 && Line1->count() > 0;
    if (!points)
        return std::nullopt;
    return YCaption(Line0) + QStringLiteral(" = ") + FormatFloat(FFormatY, Line0->y(Line0->count() - 1))
           + QLatin1Char('\t') + YCaption(Line1) + QStringLiteral(" = ")
           + FormatChannel1(Line1->y(Line1->count() - 1));
}

QString TfmTwoChannelMDI::FormatChannel1(double Value) const
{
    // The choice depends on whether the design has a format for channel 1, not on whether the
    // current one is empty. TakeChannel1Format may have replaced the design's text by then.
    return FormatFloat(FDesign.Channel1Format ? FChannel1Format : FFormatY, Value);
}

QString TfmTwoChannelMDI::YCaption(chart::Series* Series) const
{
    const chart::Axis* axis = GetYAxis(Series);
    // A series without an axis gives an empty caption, so the callers can join texts without a
    // check.
    return axis ? axis->caption() : QString();
}

QString TfmTwoChannelMDI::XCaption(chart::Series* Series) const
{
    const chart::Axis* axis = GetXAxis(Series);
    return axis ? axis->caption() : QString();
}

void TfmTwoChannelMDI::ExportData(QStringList& Lines)
{
    Lines << QStringLiteral("t, с\t") + YCaption(Line0) + QLatin1Char('\t') + YCaption(Line1);
    // Lines sharing one plot are exported as far as both go.
    const int rows = Plot1 == Plot0 ? std::min(Line0->count(), Line1->count()) : Line0->count();
    for (int i = 0; i < rows; ++i) {
        QString line = FormatFloat(FFormatX, Line0->x(i)) + QLatin1Char('\t') + FormatFloat(FFormatY, Line0->y(i))
                       + QLatin1Char('\t');
        // The tab is already in the row, so a missing channel 1 value leaves an empty last cell
        // and not a shorter row.
        if (i < Line1->count())
            line += FormatChannel1(Line1->y(i));
        Lines << line;
    }
}

// --- markers ------------------------------------------------------------------------------------

void TfmTwoChannelMDI::PlotClick(chart::Plot& Plot, Qt::MouseButton Button, double X, double Y)
{
    const tPlotMarkers* clicked = MarkersOf(&Plot);
    const QToolButton* gate = GateButton();
    if (!clicked || !gate || gate->isHidden())
        return;
    // Several points of the X-Y curve can have nearly the same X, so the search there gets the Y
    // as well. On a time plot X alone decides.
    tNearestOptions options;
    if (&Plot == PlotXY)
        options.Y = Y;
    // The limit keeps the index within both lines, as the read-out needs a value from each.
    if (Plot1 == Plot0)
        options.Limit = std::min(Line0->count(), Line1->count());
    const std::optional<int> found = NearestIndex(*clicked->Series, X, options);
    if (!found || (Button != Qt::LeftButton && Button != Qt::RightButton))
        return;
    const int g = *found;
    // The markers must be placed first, because ShowReadout takes the time from their positions.
    PlaceMarkers(g, Button);
    ShowReadout(g, Button);
    if (FDesign.AnnounceMarkers) {
        // The marker announced is the one on the upper time plot, whichever plot was clicked, so
        // its position is a time.
        const tPlotMarkers* time = MarkersOf(Plot0);
        PostMarkerMoved(Button == Qt::LeftButton ? *time->Moving : *time->Static);
    }
}

void TfmTwoChannelMDI::PlaceMarkers(int G, Qt::MouseButton Button)
{
    const auto put = [G](chart::LineMarker* marker, chart::Series* series) {
        // A series that does not reach the index keeps its marker where it was.
        if (G >= series->count())
            return;
        marker->setPosition(series->x(G));
        marker->setTag(G);
        marker->setVisible(true);
    };
    for (const tPlotMarkers& m : FMarkers)
        put(Button == Qt::LeftButton ? m.Moving : m.Static, m.Series);
    // A right click sets the static marker, and the read-out is the distance from it to the moving
    // one. A moving marker not yet visible is therefore put on the first point, so that there are
    // two ends to measure between.
    if (Button != Qt::RightButton)
        return;
    for (const tPlotMarkers& m : FMarkers)
        if (!m.Moving->visible() && m.Series->count() > 0) {
            m.Moving->setPosition(m.Series->x(0));
            m.Moving->setTag(0);
            m.Moving->setVisible(true);
        }
}

void TfmTwoChannelMDI::ShowReadout(int G, Qt::MouseButton)
{
    const tPlotMarkers* time = MarkersOf(Plot0);
    if (G >= Line0->count() || G >= Line1->count())
        return;
    // The time shown is a difference: with the moving marker at 0.30 and the static one at 0.10 it
    // is 0.20. While the static marker is still at 0 from OnStart, it is the moving marker's own
    // time.
    const QStringList items = PointItems(G, time->Moving->position() - time->Static->position());
    SetReadout(items, items);
}

QStringList TfmTwoChannelMDI::PointItems(int G, double Time) const
{
    // G must be a valid index in both lines, which ShowReadout has checked. Time is passed in, so
    // the caller decides whether it is a position or a distance.
    return {
        YCaption(Line0) + QStringLiteral(" = ") + FormatFloat(FFormatY, Line0->y(G)),
        YCaption(Line1) + QStringLiteral(" = ") + FormatChannel1(Line1->y(G)),
        XCaption(Line0) + QStringLiteral(" = ") + FormatFloat(FFormatX, Time),
    };
}

void TfmTwoChannelMDI::SetReadout(const QStringList& LabelItems, const QStringList& StatusItems)
{
    // FLabelText keeps the joined text with its carriage returns, and only the copy shown in the
    // label loses them.
    FLabelText = tReadout::JoinLabel(LabelItems);
    QString shown = FLabelText;
    shown.remove(QLatin1Char('\r'));
    lbData->setText(shown);
    lbData->show();
    stbData->showMessage(tReadout::JoinStatus(StatusItems));
}

void TfmTwoChannelMDI::MarkerButtonClick(QToolButton* Sender)
{
    // The reading is written before the message goes out. A design whose buttons do nothing posts
    // no message either.
    WriteButtonReading(Sender);
    if (FDesign.PostMarkersSync && FDesign.ButtonAction != tTwoChannelDesign::tButton::None)
        AppBus::Post(WM_MARKERS_SYNC, Tag(), 0);
}

void TfmTwoChannelMDI::WriteButtonReading(QToolButton* Sender)
{
    switch (FDesign.ButtonAction) {
    case tTwoChannelDesign::tButton::None:
        return;
    case tTwoChannelDesign::tButton::WriteXY: {
        // The X-Y series' reading at its moving marker, counted from 0: channel 1 in the time
        // column, channel 0 as the value.
        const tPlotMarkers* xy = MarkersOf(PlotXY);
        // The static marker is given the position 0.0 in place of its own, and its tag and
        // visibility are kept. This case needs the notebook layout, as LineXY and its markers
        // exist only there.
        WriteMarkerReadings({xy->Moving->tag(), xy->Moving->position(), xy->Moving->visible()},
                            {xy->Static->tag(), 0.0, xy->Static->visible()}, tChartSeriesView(*LineXY), true);
        break;
    }
    case tTwoChannelDesign::tButton::WriteOwnLine: {
        // The time plots share their indexes, so the markers of the upper plot serve both lines,
        // and the button pressed only chooses whose values are written.
        const tPlotMarkers* time = MarkersOf(Plot0);
        chart::Series* line = Sender == bb1 ? Line1 : Line0;
        WriteMarkerReadings({time->Moving->tag(), time->Moving->position(), time->Moving->visible()},
                            {time->Static->tag(), time->Static->position(), time->Static->visible()},
                            tChartSeriesView(*line), true);
        break;
    }
    }
}

void TfmTwoChannelMDI::PlotAxisZoom(chart::Axis& Axis, bool CanZoom)
{
    // The range is saved only for a zoom that is allowed, so PlotDblClick has one saved range to
    // return to for each zoom made.
    if (CanZoom)
        PushAxisRange(&Axis);
}

void TfmTwoChannelMDI::PlotDblClick(chart::Plot& Plot)
{
    // A zoom may have changed more than one axis, so a double click steps back on all four sides
    // of the plot.
    for (chart::AxisId id : {chart::AxisId::Left, chart::AxisId::Right, chart::AxisId::Top, chart::AxisId::Bottom})
        PopAxisRange(&Plot.axis(id));
}
