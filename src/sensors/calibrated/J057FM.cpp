/*
 * Shows six weather readings in six charts and can write them to a text file while a run goes on.
 * The sensor's range, caption and unit answers do not name their sub-channel, so one is selected
 * first and the answers are filed under the remembered selection. During a run AddValues averages
 * each channel into its own line, and WriteLog then adds the rows for which all six lines have a
 * point. FLog holds the log's text and FLogOnDisk counts how much of it is already in the file;
 * the two together let a failed write be made up later.
 */
#include "sensors/calibrated/J057FM.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/TextFile.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"
#include "windows/CalibrationSession.h"
#include "windows/ChartPoints.h"
#include "windows/DeviceText.h"
#include "windows/MainServices.h"
#include "windows/SensorWindowRegistry.h"

#include <QFileInfo>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The select command and both handler registrations are built from this word, so they cannot drift
// apart.
const char kSelectWord[] = "SUB_CHANNEL";

QByteArray SelectCommand(int Channel)
{
    return QByteArray(kSelectWord) + '=' + QByteArray::number(Channel);
}

// The rows of the log keep the readings to three decimals, whatever the window's Y format.
const QString kLogValueFormat = QStringLiteral("0.0##");

} // namespace

TfmJ057::TfmJ057(IMainServices* mainServices, QWidget* parent) : TfmDatCMeasureMDI(mainServices, parent)
{
    setObjectName(QStringLiteral("fmJ057"));
    BuildForm();
    using W = TfmJ057;
    // The query brings the number in its answer, the select command carries it in the request;
    // hence two handlers for one word.
    RegisterExact(QByteArray(kSelectWord) + "=?", &W::OnGetSubChannel);
    RegisterPrefix(kSelectWord, &W::OnSubChannel);
}

TfmJ057::~TfmJ057() = default;

// --- form ---------------------------------------------------------------------------------------

void TfmJ057::BuildForm()
{
    resize(900, 600);
    cbChannel = new QComboBox(cbMDI);
    cbChannel->setObjectName(QStringLiteral("cbChannel"));
    cbChannel->addItems({QStringLiteral("Температура"), QStringLiteral("Влажность"), QStringLiteral("Давление"),
                         QStringLiteral("Скорость ветра"), QStringLiteral("Направление ветра"),
                         QStringLiteral("Уровень осадков")});
    cbChannel->setCurrentIndex(0);
    cbChannel->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    AddBand(cbChannel, 1);

    pnFile = new QWidget(cbMDI);
    pnFile->setObjectName(QStringLiteral("pnFile"));
    auto* row = new QHBoxLayout(pnFile);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* label = new QLabel(QStringLiteral("&Файл: "), pnFile);
    lbeFile = new QLineEdit(pnFile);
    lbeFile->setObjectName(QStringLiteral("lbeFile"));
    lbeFile->setReadOnly(true);
    lbeFile->setMinimumWidth(160);
    label->setBuddy(lbeFile);
    sbFile = new QToolButton(pnFile);
    sbFile->setObjectName(QStringLiteral("sbFile"));
    sbFile->setText(QStringLiteral("..."));
    sbFile->setToolTip(QStringLiteral("Файл для записи показаний"));
    connect(sbFile, &QToolButton::clicked, this, GuardedSlot([this] { sbFileClick(); }));
    row->addWidget(label);
    row->addWidget(lbeFile, 1);
    row->addWidget(sbFile);
    AddBand(pnFile, 2);

    // The sensor interpolates or sends raw codes; the computer converts nothing here.
    cbInterpol->removeItem(3);
    cbInterpol->setCurrentIndex(-1);

    // This widget gets no layout: FormResize places the six plots in it by hand.
    FCharts = new QWidget(this);
    FCharts->setObjectName(QStringLiteral("pnCharts"));
    FCharts->installEventFilter(this);
    ClientLayout()->addWidget(FCharts, 1);
    for (int c = 0; c < ChannelCount; ++c)
        BuildChart(c, FCharts);
}

void TfmJ057::BuildChart(int Channel, QWidget* Parent)
{
    SensorInfo& s = FSensors[size_t(Channel)];
    const QString n = QString::number(Channel);
    s.Plot = new chart::Plot(Parent);
    s.Plot->setObjectName(QStringLiteral("Plot") + n);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    s.Plot->setFont(font);
    chart::Axis& left = s.Plot->leftAxis();
    left.setCaption(QStringLiteral("a, °"));
    left.setMinMax(0, 3600);
    chart::Axis& bottom = s.Plot->bottomAxis();
    bottom.setCaption(QStringLiteral("t, c"));
    bottom.setMinMax(0, 20);
    for (chart::Axis* axis : {&left, &bottom}) {
        axis->setLabelFormat(QStringLiteral("###0.##"));
        axis->setGridVisible(true);
        axis->setGridPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
    }
    s.Line = &s.Plot->addSeries(QStringLiteral("Line") + n);
    s.Line->setPen(QPen(Qt::red, 2));
    s.Line->setPointsVisible(false);
    // The window shows no marker; they are kept for the framework's marker calls.
    s.LineMarker = &s.Plot->addMarker(QStringLiteral("LineMarker") + n, chart::Orientation::Vertical,
                                      chart::MarkerRole::Moving);
    s.LineMarker->setPen(QPen(Qt::yellow, 2));
    s.StaticMarker = &s.Plot->addMarker(QStringLiteral("StaticMarker") + n, chart::Orientation::Vertical,
                                        chart::MarkerRole::Static);
    s.StaticMarker->setPen(QPen(Qt::green, 1));
    for (chart::LineMarker* m : {s.LineMarker, s.StaticMarker})
        m->setVisible(false);
}

void TfmJ057::FormResize()
{
    TfmDatCMeasureMDI::FormResize();
    // BuildForm resizes the window before it creates FCharts; a call that early has nothing to
    // arrange.
    if (!FCharts)
        return;
    // Two columns of three as designed. Where that leaves a chart cramped or the window is low
    // (tiled with others), the arrangement of the six (three columns of two, one row, one column)
    // that gives the smallest plot area the most.
    const auto readability = [&](int columns) {
        // Division rounded up, so that no chart is left without a cell: 2 columns give (6 + 1) / 2
        // = 3 rows, 6 columns give 1.
        const int rows = (ChannelCount + columns - 1) / columns;
        const QSize chart(FCharts->width() / columns, FCharts->height() / rows);
        chart::Plot::tReadability all;
        for (const SensorInfo& s : FSensors)
            all += s.Plot->readabilityAt(chart);
        return all;
    };
    // The designed arrangement stands first. The measurements below keep this order, because
    // mostReadable's result is used as an index into this list.
    const int candidates[] = {2, 3, ChannelCount, 1};
    chart::Plot::tReadability arrangements[std::size(candidates)];
    for (size_t i = 0; i < std::size(candidates); ++i)
        arrangements[i] = readability(candidates[i]);
    const int columns = candidates[chart::Plot::mostReadable(arrangements, IsCompact())];
    const int rows = (ChannelCount + columns - 1) / columns;
    const int w = FCharts->width() / columns;
    const int h = FCharts->height() / rows;
    // Charts run down a column before the next one starts: with 3 rows, chart 4 goes to column 1,
    // row 1. Whole-number division may leave a few pixels free at the right and bottom edges.
    for (int c = 0; c < ChannelCount; ++c)
        FSensors[size_t(c)].Plot->setGeometry((c / rows) * w, (c % rows) * h, w, h);
}

bool TfmJ057::eventFilter(QObject* watched, QEvent* event)
{
    // The client area is laid out after the form's own resize: the charts follow it.
    if (watched == FCharts && event->type() == QEvent::Resize)
        Guard([this] { FormResize(); });
    return TfmDatCMeasureMDI::eventFilter(watched, event);
}

// --- answers ------------------------------------------------------------------------------------

void TfmJ057::OnGetSubChannel(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // Text that is not a number becomes -1 and is rejected like an index outside 0..5: the
    // selection stays and Handled is not set.
    const int value = StrToIntDef(DeviceText(Answer), -1);
    if (value < 0 || value >= ChannelCount)
        return;
    FSubChannel = value;
    Handled = true;
}

void TfmJ057::OnSubChannel(const QByteArray& Request, const QByteArray&, bool& Handled)
{
    // The number is taken from the command that was sent; the text of the answer is not looked at.
    // From here on the range, caption and unit answers belong to this sub-channel.
    const int value = SettingNumber(Request);
    if (value < 0 || value >= ChannelCount)
        return;
    FSubChannel = value;
    Handled = true;
}

void TfmJ057::StoreRange(const QByteArray& Answer, bool Max)
{
    // The calibration session gets the answer in either case; only the window's own copy of the
    // range depends on the timer check below.
    if (Max)
        Session().TakeMax(Answer);
    else
        Session().TakeMin(Answer);
    // While the calibration dialog polls, its range fields hold the answers being edited.
    if (tmCalibrate->isActive())
        return;
    const double value = StrToFloatEx(DeviceText(Answer));
    (Max ? Selected().MaxY : Selected().MinY) = value;
}

void TfmJ057::OnGetMinValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    StoreRange(Answer, false);
    Handled = true;
}

void TfmJ057::OnGetMaxValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    StoreRange(Answer, true);
    Handled = true;
}

void TfmJ057::OnGetCaption(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // Kept in FCaption as well, because OnGetUnits builds the axis title from it when the units
    // arrive.
    FCaption = DeviceText(Answer);
    Selected().Caption = FCaption;
    Handled = true;
}

void TfmJ057::OnGetUnits(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FUnits = DeviceText(Answer);
    SensorInfo& s = Selected();
    s.Units = FUnits;
    // "Давление" with the unit "кПа" gives "Давление, кПа"; an empty unit gives the caption alone,
    // without a comma.
    QString caption = FCaption;
    if (!FUnits.isEmpty())
        caption += QStringLiteral(", ") + FUnits;
    s.Plot->leftAxis().setCaption(caption);
    // The units answer also puts the stored range onto the axis, so both limits have to be read
    // before the units are asked.
    s.Plot->leftAxis().setMinMax(s.MinY, s.MaxY);
    Handled = true;
}

// --- window operations --------------------------------------------------------------------------

void TfmJ057::ReadSubChannels()
{
    // The order of the queries matters: UNITS comes last because its handler uses the range and
    // caption stored by the three before it. The loop ends on sub-channel 5, so code that needs
    // another one has to select it afterwards, as Init does with 0.
    for (int c = 0; c < ChannelCount; ++c) {
        SendCommand(SelectCommand(c), 0);
        for (const char* query : {"MIN_VALUE=?", "MAX_VALUE=?", "CAPTION=?", "UNITS=?"})
            SendCommand(query, 39);
    }
}

void TfmJ057::Init()
{
    LogWrite(QStringLiteral("TfmJ057::Init Start"));
    TfmDatCMeasureMDI::Init();
    ReadSubChannels();
    SendCommand(SelectCommand(0), 0);
    LogWrite(QStringLiteral("TfmJ057::Init Stop"));
}

void TfmJ057::cbInterpolChange()
{
    // The framework's step sends the mode of the three items the combo has here.
    TfmDatCMeasureMDI::cbInterpolChange();
    // The ranges and units can differ between the sensor's modes, so all six charts are described
    // again after a change.
    ReadSubChannels();
}

void TfmJ057::acCalibrateTableExecute(QObject* Sender)
{
    // The sub-channel chosen in the combo is sent at this point, before the base's step, so that
    // the calibration works on the chosen one and not on the one selected last.
    SendCommand(SelectCommand(cbChannel->currentIndex()), 0);
    TfmDatCMeasureMDI::acCalibrateTableExecute(Sender);
}

void TfmJ057::SetYRange(double Min, double Max)
{
    TfmDatCMeasureMDI::SetYRange(Min, Max);
    // Only the selected sub-channel's chart changes. Its limits are stored as well, since OnStart
    // sets the axes from them and would otherwise bring the old range back.
    SensorInfo& s = Selected();
    s.MinY = FMinY;
    s.MaxY = FMaxY;
    s.Line->yAxis().setMinMax(FMinY, FMaxY);
}

void TfmJ057::sbFileClick()
{
    tFileDialogOptions options;
    options.Filter = QStringLiteral("Текстовые файлы (*.txt)|*.txt|CSV файлы (*.csv)|*.csv|Все файлы (*.*)|*.*");
    options.PathMustExist = true;
    options.FileName = lbeFile->text();
    // A cancelled dialog returns no path and leaves the earlier choice. Nothing is written yet;
    // the file appears with the first block of a run.
    if (const std::optional<QString> path = Prompts().SaveFile(options))
        lbeFile->setText(*path);
}

void TfmJ057::OnStart()
{
    TfmDatCMeasureMDI::OnStart();
    SetActionsEnabled(false);
    const int n = AverageCount();
    for (SensorInfo& s : FSensors) {
        for (chart::LineMarker* m : {s.LineMarker, s.StaticMarker}) {
            m->setVisible(false);
            m->setTag(0);
        }
        s.Averaging.Start(n);
        s.Line->clear();
        // The time range is common to the six charts, while the value range is the sub-channel's
        // own.
        s.Line->xAxis().setMinMax(FMinX, FMaxX);
        s.Line->yAxis().setMinMax(s.MinY, s.MaxY);
        s.Plot->setZoom(chart::ZoomPan::None);
        s.Plot->setPan(chart::ZoomPan::None);
    }
    sbFile->setEnabled(false);
    // The existence of FLog is what tells AddValues to write a log. The path cannot change under
    // it, as the field is read-only and its button is disabled until OnStop.
    FLog.reset(lbeFile->text().isEmpty() ? nullptr : new QStringList);
    // Zero makes the first save write the whole file instead of appending to what an earlier run
    // left there.
    FLogOnDisk = 0;
    FLogErrorShown = false;
}

void TfmJ057::OnStop()
{
    SetActionsEnabled(true);
    // Rows are saved block by block, so nothing is written at the stop. The plotted lines stay and
    // can still be exported.
    FLog.reset();
    for (SensorInfo& s : FSensors) {
        s.Plot->setZoom(chart::ZoomPan::Both);
        s.Plot->setPan(chart::ZoomPan::Both);
        s.StaticMarker->setPosition(0);
        s.StaticMarker->setTag(0);
    }
    sbFile->setEnabled(true);
    TfmDatCMeasureMDI::OnStop();
}

void TfmJ057::AddValues(std::vector<double>& Values, int Channel, int)
{
    // Also keeps a negative channel from turning into a huge array index.
    if (Channel < 0 || Channel >= ChannelCount)
        return;
    SensorInfo& s = FSensors[size_t(Channel)];
    // FFreq counts microseconds between samples, and the charts count seconds: 500 becomes 0.0005.
    const double period = FFreq * 0.001 * 0.001;
    for (double v : Values) {
        // Read before Feed, which can ask for a new count; the sum and the time below belong to
        // the group just finished.
        const int n = s.Averaging.Count();
        double mean = 0;
        if (!s.Averaging.Feed(v, mean, [this] { return AverageCount(); }))
            continue;
        // The group's sum is recovered from its mean: 2.5 over 4 values gives 10. It is stored
        // before the point is placed.
        FAvgSum = mean * n;
        FAvgCount = n;
        PlaceByMeasuringMode(*MainServices(), Tag(), *s.Line, tAveraging::MidGroupTime(s.Line->count(), n, period), mean);
    }
    if (s.Line->count() > 0) {
        const int last = s.Line->count() - 1;
        AutoScaleX(s.Line, s.Line->x(last));
        AutoScaleY(s.Line, s.Line->y(last));
    }
    // Done after the whole block, so the file is touched at most once a block however many points
    // it brought.
    if (FLog)
        WriteLog();
}

// --- log and export -----------------------------------------------------------------------------

QString TfmJ057::LogHeader() const
{
    // A Latin c, as the station's log has always had.
    QString header = QStringLiteral("t, c");
    // The titles come from the axes and therefore include the units the sensor reported.
    for (const SensorInfo& s : FSensors)
        header += QLatin1Char('\t') + s.Plot->leftAxis().caption();
    return header;
}

QString TfmJ057::LogRow(int Row) const
{
    // The time is read from channel 0's line alone. Row must be below CompleteRows(), because the
    // six lines are read here without a check of their length.
    QString row = FormatFloat(FFormatX, FSensors[0].Line->x(Row));
    for (const SensorInfo& s : FSensors)
        row += QLatin1Char('\t') + FormatFloat(kLogValueFormat, s.Line->y(Row));
    return row;
}

int TfmJ057::CompleteRows() const
{
    // A row needs a point in all six lines: counts of 7, 5, 6, 5, 5 and 8 give 5 rows, and the
    // surplus points wait until the slowest channel catches up.
    int rows = FSensors[0].Line->count();
    for (const SensorInfo& s : FSensors)
        rows = std::min(rows, s.Line->count());
    return rows;
}

void TfmJ057::WriteLog()
{
    // The header is taken once a run, with the first block, so a caption changed later does not
    // reach it.
    if (FLog->isEmpty())
        FLog->append(LogHeader());
    const int rows = CompleteRows();
    for (int r = int(FLog->size()) - 1; r < rows; ++r)
        FLog->append(LogRow(r));
    SaveLog();
}

void TfmJ057::SaveLog()
{
    const QString path = lbeFile->text();
    // A log deleted during the run would come back from the next rows alone, without its header:
    // it is written whole again, from the header on.
    if (FLogOnDisk > 0 && !QFileInfo::exists(path)) {
        LogWrite(QStringLiteral("TfmJ057: the log file %1 is gone; it is written again from its header on").arg(path));
        FLogOnDisk = 0;
    }
    // FLogOnDisk counts lines, the header included: with 4 on disk and 6 in FLog the last two are
    // appended, and with equal numbers the file is left alone. It moves forward only after a write
    // that did not raise.
    try {
        if (FLogOnDisk == 0)
            WriteTextFile(path, *FLog);
        else if (FLogOnDisk < FLog->size())
            AppendTextFile(path, FLog->mid(FLogOnDisk));
        FLogOnDisk = FLog->size();
    } catch (const Exception& e) {
        // The readings stay in FLog; the next block writes the whole file again.
        FLogOnDisk = 0;
        LogWrite(QStringLiteral("TfmJ057: log file not written: ") + e.Message());
        // A failure goes to the program's log each time but is shown to the user once a run;
        // otherwise a full disk would bring up a message with every block.
        if (FLogErrorShown)
            return;
        // Set before the message appears, so a block failing while it is open would not bring up a
        // second one.
        FLogErrorShown = true;
        Prompts().Error(e.Message());
    }
}

void TfmJ057::ExportData(QStringList& Lines)
{
    // Reads the lines and not FLog, so it works without a log file and after the run, and gives
    // the same rows as the log. With no complete row it adds nothing, not even the header.
    const int rows = CompleteRows();
    if (rows == 0)
        return;
    Lines.append(LogHeader());
    for (int r = 0; r < rows; ++r)
        Lines.append(LogRow(r));
}

namespace {
const tSensorWindowRegistration registration("TfmJ057", [](IMainServices* main) {
    return std::make_unique<TfmJ057>(main);
});
} // namespace
