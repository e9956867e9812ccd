/*
 * Turns a device's text answers and blocks of numbers into one chart per channel, with a status
 * line, an export, markers and a table edit shared by the channels. A control sends a keyed
 * request, and the answer comes back later through an OnGet method, which writes the window's
 * fields by reference and adjusts the chart. Measured numbers go from tIonChannels::AddValues to
 * one channel, whose averaging makes points of them; the status line and the axes then follow the
 * last point. Start and Stop bracket a run: during it the channel controls are disabled and the
 * hidden marker button also shuts off marker clicks.
 */
#include "windows/IonChannel.h"
#include "platform/ReadoutLabel.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/AppBus.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "windows/CalibrateFM.h"
#include "windows/CalibrationSession.h"
#include "windows/ChartPoints.h"
#include "windows/DatMeasureMDIFM.h"
#include "windows/DeviceText.h"
#include "windows/MarkerReadout.h"
#include "windows/MarkerSet.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The window as the framework's base, whose formats and X range this kit reads as its friend.
const TfmMeasureMDI& Base(const TfmDatMeasureMDI& Window)
{
    return Window;
}

// A marker starts hidden because it has no meaningful position until a click on a chart gives it
// one.
chart::LineMarker& MakeMarker(chart::Plot& plot, const QString& name, chart::MarkerRole role, const QColor& colour)
{
    chart::LineMarker& marker = plot.addMarker(name, chart::Orientation::Vertical, role);
    marker.setPen(QPen(colour, 2));
    marker.setVisible(false);
    return marker;
}

QToolButton* MakeTableButton(QToolBar& bar, const QString& name, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton(&bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setCheckable(true);
    button->setAutoRaise(true);
    bar.addWidget(button);
    return button;
}

double RangeNumber(const QByteArray& Answer)
{
    return StrToFloatEx(DeviceText(Answer));
}

} // namespace

// --- one channel --------------------------------------------------------------------------------

tIonChannel::tIonChannel(TfmDatMeasureMDI& Window, const tForm& Form, tFields Fields)
    : QObject(&Window), Digit(Form.Digit), FWindow(Window), FFields(Fields)
{
    const QString d = QString::number(Digit);
    Plot = new chart::Plot(&Window);
    Plot->setObjectName(QStringLiteral("Plot") + d);
    Plot->setZoomShiftKeys(Qt::AltModifier);
    chart::Axis& left = Plot->leftAxis();
    left.setCaption(QStringLiteral("Напряжение"));
    left.setTickCount(11);
    left.setMinMax(FFields.Min, FFields.Max);
    chart::Axis& bottom = Plot->bottomAxis();
    bottom.setCaption(QStringLiteral("t, c"));
    bottom.setMinMax(Base(Window).FMinX, Base(Window).FMaxX);
    for (chart::Axis* a : {&left, &bottom, &Plot->rightAxis(), &Plot->topAxis()})
        a->setLabelFormat(QStringLiteral("###0.##"));
    Window.KeepZoomHistory(*Plot);

    Line = &Plot->addSeries(QStringLiteral("Line") + d);
    Line->setPen(QPen(Form.Colour, 2));
    Line->setPointPen(QPen(Form.Colour));
    Line->setPointBrush(QBrush(Form.Colour));
    Line->setPointsVisible(false);
    // The marker readings take the line's Tag as the channel.
    Line->setTag(Digit);
    LineMarker = &MakeMarker(*Plot, QStringLiteral("LineMarker") + d, chart::MarkerRole::Moving, Qt::yellow);
    StaticMarker = &MakeMarker(*Plot, QStringLiteral("StaticMarker") + d, chart::MarkerRole::Static, QColor(0, 255, 0));

    tlbChannel = new QToolBar(Window.cbMDI);
    tlbChannel->setObjectName(QStringLiteral("tlbChannel") + d);
    // Without a label text lbCh stays null, so code that uses it has to check.
    if (!Form.Label.isEmpty()) {
        lbCh = new QLabel(Form.Label, tlbChannel);
        lbCh->setObjectName(QStringLiteral("lbCh") + d);
        lbCh->setAutoFillBackground(true);
        QPalette palette = lbCh->palette();
        palette.setColor(QPalette::Window, Form.Colour);
        palette.setColor(QPalette::WindowText, Qt::white);
        lbCh->setPalette(palette);
        tlbChannel->addWidget(lbCh);
    }
    cbCh = new QComboBox(tlbChannel);
    cbCh->setObjectName(QStringLiteral("cbCh") + d);
    cbCh->setEditable(false);
    cbCh->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbCh->addItems(Form.Quantities);
    cbCh->setCurrentIndex(Form.Selected);
    tlbChannel->addWidget(cbCh);
    tbBase = MakeTableButton(*tlbChannel, QStringLiteral("tbCh%1Base").arg(Digit), QStringLiteral("Б"),
                             QStringLiteral("Использовать базовую калибровочную таблицу"));
    tbUser = MakeTableButton(*tlbChannel, QStringLiteral("tbCh%1User").arg(Digit), QStringLiteral("П"),
                             QStringLiteral("Использовать пользовательскую калибровочную таблицу"));
    auto* group = new QButtonGroup(tlbChannel);
    // OnGetTable and UseTable only ever check one button; they rely on the exclusive group to
    // release the other.
    group->setExclusive(true);
    group->addButton(tbBase);
    group->addButton(tbUser);
    // A starting state for display only: setChecked does not emit clicked, so no TABLE command
    // goes out. The answer to Query's TABLE request then sets the button the device reports.
    tbBase->setChecked(true);

    // The signal activated comes from the user's choice, not from setCurrentIndex. With
    // currentIndexChanged instead, OnGetSensor would send the device's own answer back to it as a
    // new command.
    connect(cbCh, &QComboBox::activated, this, GuardedSlot([this](int) { cbChChange(); }));
    connect(tbBase, &QToolButton::clicked, this, GuardedSlot([this](bool) { UseTable('B'); }));
    connect(tbUser, &QToolButton::clicked, this, GuardedSlot([this](bool) { UseTable('U'); }));
    // By default the next group has the size of the present one. An owner that lets the user
    // change the averaging puts its own function here.
    NextCount = [this] { return FAveraging.Count(); };
}

QByteArray tIonChannel::Key(const char* Word) const
{
    return QByteArray(Word) + QByteArray::number(Digit);
}

void tIonChannel::OnGetMinValue(const QByteArray& Answer, bool& Handled)
{
    // A text that is no number leaves by exception at this line, so the old limit, the axis and
    // Handled all stay as they were.
    FFields.Min = RangeNumber(Answer);
    Line->yAxis().setMinMax(FFields.Min, FFields.Max);
    Handled = true;
}

void tIonChannel::OnGetMaxValue(const QByteArray& Answer, bool& Handled)
{
    FFields.Max = RangeNumber(Answer);
    // The two limits arrive in separate answers, so between them the axis shows one new limit
    // together with one old one.
    Line->yAxis().setMinMax(FFields.Min, FFields.Max);
    Handled = true;
}

void tIonChannel::OnGetTable(const QByteArray& Answer, bool& Handled)
{
    // Set before the checks: an answer of the wrong length, or an unknown letter, still counts as
    // handled, though no button changes.
    Handled = true;
    if (Answer.size() != 1)
        return;
    if (Answer[0] == 'B')
        tbBase->setChecked(true);
    else if (Answer[0] == 'U')
        tbUser->setChecked(true);
    else
        Prompts().CaptionMessage(tMsgKind::Warning, QStringLiteral("Warning"),
                                 QStringLiteral("Unknown Table%1 response.").arg(Digit));
}

void tIonChannel::OnGetSensor(const QByteArray& Answer, bool& Handled)
{
    const QString text = DeviceText(Answer);
    // Unlike in OnGetTable, an empty or longer text returns with Handled untouched.
    if (text.size() != 1)
        return;
    const QChar c = text[0];
    // A character that is no digit becomes -1, which also clears the choice. With four items, "3"
    // selects the last one, while "7" and "x" both leave the box without a selection.
    const int item = c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
    // A number the list has no item for leaves it without a choice.
    cbCh->setCurrentIndex(item < cbCh->count() ? item : -1);
    Handled = true;
}

void tIonChannel::OnGetCaption(const QByteArray& Answer, bool& Handled)
{
    // Only stored here. The axis title changes when the units arrive, because OnGetUnits builds it
    // from both texts.
    FFields.Caption = DeviceText(Answer);
    Handled = true;
}

void tIonChannel::OnGetUnits(const QByteArray& Answer, bool& Handled)
{
    FFields.Units = DeviceText(Answer);
    // Caption "A" with units "B" gives "A, B"; with empty units it gives just "A", without a
    // dangling comma.
    QString caption = FFields.Caption;
    if (!FFields.Units.isEmpty())
        caption += QStringLiteral(", ") + FFields.Units;
    Plot->leftAxis().setCaption(caption);
    Handled = true;
}

void tIonChannel::Query()
{
    FWindow.SendCommand(Key("SENSOR") + "=?", 39);
    FWindow.SendCommand(Key("TABLE") + "=?", 1);
    SendRange();
}

void tIonChannel::SendRange()
{
    // The caption has to be asked for before the units: OnGetUnits joins the units to whatever
    // caption is stored at that moment, so the reverse order would title the axis with the
    // previous quantity's caption.
    QueryRange();
    FWindow.SendCommand(Key("CAPTION") + "=?", 39);
    FWindow.SendCommand(Key("UNITS") + "=?", 39);
}

void tIonChannel::QueryRange()
{
    FWindow.SendCommand(Key("MIN_VALUE") + "=?", 39);
    FWindow.SendCommand(Key("MAX_VALUE") + "=?", 39);
}

void tIonChannel::cbChChange()
{
    const int item = cbCh->currentIndex();
    // The item's index is the number the device knows the quantity by, so the order of the items
    // in Form.Quantities is part of the protocol.
    FWindow.SendCommand(Key("SENSOR") + '=' + QByteArray::number(item), 0);
    // A provisional title, so that the chart names the new quantity at once; the answer to the
    // UNITS request replaces it.
    Plot->leftAxis().setCaption(cbCh->currentText());
    FWindow.SendCommand(Key("TABLE") + "=?", 1);
    SendRange();
}

void tIonChannel::UseTable(char Table)
{
    (Table == 'U' ? tbUser : tbBase)->setChecked(true);
    // The new table is sent before the range is asked for, so that the limits read back are those
    // of the new table. The quantity stays the same, so caption and units are not read again.
    FWindow.SendCommand(Key("TABLE") + '=' + Table, 0);
    QueryRange();
}

void tIonChannel::SetRange(double Min, double Max)
{
    // These are references, so the window's own fields change as well. For a channel other than 0
    // the axis is not touched here: it follows with the next MIN_VALUE and MAX_VALUE answers, or
    // at the next Start.
    FFields.Min = Min;
    FFields.Max = Max;
    if (Digit == 0)
        FWindow.SetYRange(Min, Max);
}

void tIonChannel::Start(bool Continue, double MinX, double MaxX, int Count)
{
    // During a run the axes are moved by the incoming points, so the user's zooming and panning
    // are switched off until Stop.
    Plot->setZoom(chart::ZoomPan::None);
    Plot->setPan(chart::ZoomPan::None);
    Line->yAxis().setMinMax(FFields.Min, FFields.Max);
    StartRunXAxis(*Line, Continue, MinX, MaxX);
    LineMarker->setVisible(false);
    StaticMarker->setVisible(false);
    // A change of quantity or table in mid-run would put values of different meaning on one line,
    // so the controls stay disabled until Stop.
    for (QWidget* w : std::initializer_list<QWidget*>{cbCh, tbBase, tbUser})
        w->setEnabled(false);
    FAveraging.Start(Count);
}

void tIonChannel::Stop()
{
    Plot->setZoom(chart::ZoomPan::Both);
    Plot->setPan(chart::ZoomPan::Both);
    for (QWidget* w : std::initializer_list<QWidget*>{cbCh, tbBase, tbUser})
        w->setEnabled(true);
}

// Groups may span blocks: FAveraging keeps an unfinished group between calls. With a count of 4
// and nothing pending, a block of 6 values gives one point and leaves 2 values for the next block.
bool tIonChannel::AddValues(const std::vector<double>& Values, double Period)
{
    bool completed = false;
    IMainServices* main = FWindow.MainServices();
    for (double v : Values) {
        // Read before Feed, because a value that completes a group makes Feed take the next
        // group's size from NextCount. The time of the finished point must be reckoned with the
        // size it was really averaged over.
        const int n = FAveraging.Count();
        double mean = 0;
        if (!FAveraging.Feed(v, mean, NextCount))
            continue;
        completed = true;
        // Line->count() is still the index of the point about to be added, so this has to come
        // before the point is placed.
        const double x = tAveraging::MidGroupTime(Line->count(), n, Period);
        // The channel goes with the request, so that a requested point reaches both channels.
        if (main)
            PlaceByMeasuringMode(*main, FWindow.Tag(), *Line, x, mean, Digit);
        else
            Line->addXY(x, mean);
    }
    return completed;
}

QString tIonChannel::YCaption() const
{
    return Line->yAxis().caption();
}

bool tIonChannel::LastValue(double& Value) const
{
    // On an empty line Value keeps what the caller put there; StatusItem depends on this for its
    // starting 0.
    if (Line->count() == 0)
        return false;
    Value = Line->y(Line->count() - 1);
    return true;
}

QString tIonChannel::StatusItem() const
{
    double y = 0;
    LastValue(y);
    return YCaption() + QStringLiteral(" = ") + FormatFloat(Base(FWindow).FFormatY, y);
}

// --- the window's channels ----------------------------------------------------------------------

tIonChannels::tIonChannels(TfmDatMeasureMDI& Window, tCalibrationSession& Session)
    : QObject(&Window), Session(Session), FWindow(Window)
{
    lbData = new tReadoutLabel(Window.cbMDI);
    lbData->setObjectName(QStringLiteral("lbData"));
    lbData->hide();
    bb0 = MakeMarkerButton(Window);
    connect(bb0, &QToolButton::clicked, this, GuardedSlot([this](bool) { bb0Click(); }));
    // The filter is on the control bar before any channel exists, so FormResize must cope with an
    // empty channel list.
    Window.cbMDI->installEventFilter(this);

    // The constructor's parameter Session hides the member of that name, hence the explicit this->
    // inside the handlers.
    connect(Session.tmGet, &QTimer::timeout, this, GuardedSlot([this] { this->Session.ReadPoints(); }));
    connect(Session.tmCalibrate, &QTimer::timeout, this, GuardedSlot([this] { this->Session.PollRaw(); }));
    connect(Session.tmSet, &QTimer::timeout, this, GuardedSlot([this] { this->Session.Upload(); }));
    // Both range texts are checked before anything is sent: a refused upload leaves the sensor's
    // table as it was.
    Session.CheckRange = [](const QString& Min, const QString& Max) {
        double value = 0;
        if (TryStrToFloatEx(Trim(Min), value) && TryStrToFloatEx(Trim(Max), value))
            return true;
        Prompts().Warning(LoadStr(1010));
        return false;
    };
    // The uploaded range belongs to the channel whose table was edited.
    Session.ApplyRange = [this](const QString& Min, const QString& Max) {
        // Outside an edit FEdited is null and the range is dropped. CheckRange applies the same
        // trimming and number test, so texts it has accepted convert here without an exception.
        if (FEdited)
            FEdited->SetRange(StrToFloatEx(Trim(Min)), StrToFloatEx(Trim(Max)));
    };
}

void tIonChannels::Add(tIonChannel* Channel)
{
    FChannels.push_back(Channel);
    // The marker button sits on the first chart, so only that chart's size and position matter to
    // it.
    if (FChannels.size() == 1)
        Channel->Plot->installEventFilter(this);
    // The pixel is converted by the clicked chart's own X axis, since charts may be zoomed
    // differently between runs. The height of the click plays no part.
    Channel->Plot->setOnMouseUp([this, Channel](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
        MouseUp(*Channel, button, Channel->Line->xAxis().valueAtPixel(pos.x()));
    });
}

bool tIonChannels::eventFilter(QObject* Watched, QEvent* Event)
{
    // The button follows the top chart's corner: its resizes and the control bar's.
    if (Event->type() == QEvent::Resize || Event->type() == QEvent::Move)
        FormResize();
    // The base method returns false, so the watched widget still gets the event.
    return QObject::eventFilter(Watched, Event);
}

void tIonChannels::FormResize()
{
    if (!FChannels.empty())
        PlaceMarkerButton(*bb0, FWindow, FWindow.cbMDI, *FChannels.front()->Plot);
}

void tIonChannels::EditTable(tIonChannel& Channel, char Table)
{
    // The dialog runs its own event loop, in which the window can be closed and destroyed. These
    // pointers turn null then, where this and FWindow would dangle.
    QPointer<tIonChannels> self(this);
    QPointer<TfmDatMeasureMDI> window(&FWindow);
    FEdited = &Channel;
    TfmCalibrate* dialog = Session.Begin(Table, true);
    // From here on the Take methods pass answers to the session. It must be set before the
    // requests below, or their answers would be turned away.
    FCalibrate = dialog;
    // However the edit ends: the timers stop, the dialog goes, "CLOSE" is sent, and the edited
    // channel's range is read again.
    tScopeExit close([self, window, &Channel] {
        if (!self)
            return;
        // FEdited is cleared only after the session has ended. QueryRange comes last and is
        // skipped for a window that is gone or torn down, since Channel may no longer exist and
        // nothing can usefully be sent.
        self->Session.End();
        self->FCalibrate = nullptr;
        self->FEdited = nullptr;
        if (window && !window->IsTornDown())
            Channel.QueryRange();
    });
    Session.RequestOpen();
    Session.RequestLength();
    Session.RequestRange();
    // The edit may have ended while the requests were being sent. self is tested first, because
    // Session is a member and cannot be reached through a destroyed object; a dialog the session
    // no longer holds must not be run.
    if (!self || dialog != Session.Dialog())
        return;
    const int result = Prompts().ExecDialog(*dialog);
    // Checked again after the dialog's event loop, before Session is touched.
    if (!self)
        return;
    // A table confirmed before tmSet ticked (no rows to wait for) is written now.
    if (result == QDialog::Accepted)
        Session.Upload();
}

bool tIonChannels::TakeMin(const QByteArray& Answer)
{
    // With no edit open the test stops at FCalibrate and gives false without asking the session,
    // so the window does not mark the answer as handled.
    return FCalibrate && Session.TakeMin(Answer);
}

bool tIonChannels::TakeMax(const QByteArray& Answer)
{
    return FCalibrate && Session.TakeMax(Answer);
}

bool tIonChannels::TakeLength(const QByteArray& Answer)
{
    return FCalibrate && Session.TakeLength(Answer);
}

bool tIonChannels::TakeRaw(const QByteArray& Answer)
{
    return FCalibrate && Session.TakeRaw(Answer);
}

bool tIonChannels::TakePoint(const QByteArray& Answer)
{
    // No events run here: tmGet is asking for the next row.
    return FCalibrate && Session.TakePoint(Answer, false);
}

void tIonChannels::Start(bool Continue, double MinX, double MaxX, int Count)
{
    for (tIonChannel* c : FChannels)
        c->Start(Continue, MinX, MaxX, Count);
    // Hiding the button also disables marker clicks, because MouseUp tests for it.
    bb0->hide();
}

void tIonChannels::Stop()
{
    for (tIonChannel* c : FChannels)
        c->Stop();
    bb0->show();
    FormResize();
}

void tIonChannels::AddValues(const std::vector<double>& Values, int Channel, double Period)
{
    // The sign is tested before the cast: -1 as size_t would be a huge number. A block for an
    // unknown channel is dropped.
    if (Channel < 0 || size_t(Channel) >= FChannels.size())
        return;
    tIonChannel& c = *FChannels[size_t(Channel)];
    if (c.AddValues(Values, Period)) {
        // The text is empty until every channel has a point, and the status bar then keeps its
        // present message.
        const QString status = StatusText();
        if (!status.isEmpty())
            FWindow.stbData->showMessage(status);
    }
    const int n = c.Line->count();
    if (n == 0)
        return;
    FWindow.AutoScaleX(c.Line, c.Line->x(n - 1));
    // Each chart steps by its own channel's range: the channels' quantities differ.
    FWindow.AutoScaleYWithin(c.Line, c.Line->y(n - 1), c.Min(), c.Max());
}

bool tIonChannels::GetValue(int Channel, double& Value) const
{
    if (Channel < 0 || size_t(Channel) >= FChannels.size())
        return false;
    return FChannels[size_t(Channel)]->LastValue(Value);
}

void tIonChannels::SetXRange(double Min, double Max)
{
    for (tIonChannel* c : FChannels)
        c->Line->xAxis().setMinMax(Min, Max);
}

QString tIonChannels::XCaption() const
{
    return FChannels.empty() ? QString() : FChannels.front()->Line->xAxis().caption();
}

QString tIonChannels::FormatX(double X) const
{
    return FormatFloat(Base(FWindow).FFormatX, X);
}

QString tIonChannels::FormatY(double Y) const
{
    return FormatFloat(Base(FWindow).FFormatY, Y);
}

QString tIonChannels::StatusText() const
{
    // Needs at least one channel, because front() is read below; AddValues has already found one
    // by its index when it calls this.
    QStringList items;
    for (const tIonChannel* c : FChannels) {
        if (c->Line->count() == 0)
            return QString();
        items << c->StatusItem();
    }
    const chart::Series& first = *FChannels.front()->Line;
    items << XCaption() + QStringLiteral(" = ") + FormatX(first.x(first.count() - 1));
    return tReadout::JoinStatus(items);
}

void tIonChannels::Export(QStringList& Lines) const
{
    if (FChannels.empty())
        return;
    QStringList header{XCaption()};
    // Lines can differ in length while a run is on or after it ends. With 120 and 118 points, 118
    // rows are written, so every row is complete.
    int rows = FChannels.front()->Line->count();
    for (size_t i = 0; i < FChannels.size(); ++i) {
        // The prefix counts from 1 while the channels count from 0: channel 0 is written as "1: ".
        const QString prefix = FChannels.size() > 1 ? QString::number(i + 1) + QStringLiteral(": ") : QString();
        header << prefix + FChannels[i]->YCaption();
        rows = std::min(rows, FChannels[i]->Line->count());
    }
    Lines.append(header.join(QLatin1Char('\t')));
    const chart::Series& first = *FChannels.front()->Line;
    for (int i = 0; i < rows; ++i) {
        // The X column is taken from the first line and stands for all channels, which are matched
        // by point index, not by time.
        QStringList row{FormatX(first.x(i))};
        for (const tIonChannel* c : FChannels)
            row << FormatY(c->Line->y(i));
        Lines.append(row.join(QLatin1Char('\t')));
    }
}

void tIonChannels::SetLabel(const QString& Text)
{
    // The exact text keeps its CR LF line ends for LabelText; the label gets the text without CR,
    // as a line feed alone breaks its lines.
    FLabelText = Text;
    QString shown = Text;
    shown.remove(QLatin1Char('\r'));
    lbData->setText(shown);
    lbData->show();
}

void tIonChannels::MouseUp(tIonChannel& Channel, Qt::MouseButton Button, double X)
{
    if (bb0->isHidden() || (Button != Qt::LeftButton && Button != Qt::RightButton))
        return;
    // Gives no index for an empty line. The markers snap to a measured point and never stand
    // between two.
    const std::optional<int> k = NearestIndex(*Channel.Line, X);
    if (!k)
        return;
    const int f = *k;
    const double x = Channel.Line->x(f);
    const bool left = Button == Qt::LeftButton;
    // The clicked chart's marker, and the other channels' where they have a point f.
    for (tIonChannel* c : FChannels) {
        // The index f was found in the clicked line and is valid there. A shorter line without a
        // point f keeps its marker where it was.
        if (c != &Channel && f >= c->Line->count())
            continue;
        chart::LineMarker* marker = left ? c->LineMarker : c->StaticMarker;
        marker->setPosition(x);
        marker->setTag(f);
        marker->setVisible(true);
    }
    tIonChannel& first = *FChannels.front();
    if (!left) {
        // The label gives the distance between both markers, so the moving one is shown too, even
        // if no left click has placed it yet. Moving at 12.5 and static at 10 give 2.5; a static
        // marker further right gives a negative number.
        first.LineMarker->setVisible(true);
        SetLabel(QStringLiteral(" ") + XCaption() + QStringLiteral(" = ")
                 + FormatX(first.LineMarker->position() - first.StaticMarker->position()));
        FWindow.PostMarkerMoved(*first.StaticMarker);
        return;
    }
    QStringList values;
    for (const tIonChannel* c : FChannels)
        if (f < c->Line->count())
            values << c->YCaption() + QStringLiteral(" = ") + FormatY(c->Line->y(f));
    QStringList label = values;
    label << XCaption() + QStringLiteral(" = ") + FormatX(x);
    // The distance is measured from the static marker of the first chart: a click on the point at
    // 12.5 with that marker at 10 shows 2.5.
    label << QStringLiteral("d") + XCaption() + QStringLiteral(" = ") + FormatX(x - first.StaticMarker->position());
    SetLabel(tReadout::JoinLabel(label));
    FWindow.stbData->showMessage(tReadout::JoinStatus(values));
    FWindow.PostMarkerMoved(*first.LineMarker);
}

void tIonChannels::bb0Click()
{
    for (const tIonChannel* c : FChannels)
        FWindow.WriteMarkerReadings(tMarkerSet::ValueOf(*c->LineMarker), tMarkerSet::ValueOf(*c->StaticMarker),
                                    tChartSeriesView(*c->Line), true);
    // Sent once, after the loop, so that the readings of all channels are written before the other
    // windows are told.
    AppBus::Post(WM_MARKERS_SYNC, FWindow.Tag(), 0);
}
