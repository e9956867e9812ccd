/*
 * Decodes raw sensor blocks into per-channel values and keeps the Y range and averaging count that
 * chart windows built on it work with. ParseData hands the channels to AddValues, where a charting
 * subclass can average with FAvgSum and FAvgCount and call AutoScaleY to keep new points in view.
 * Settings, experiments and the limits dialog all deliver the range through the virtual SetYRange,
 * so a subclass can make its axis follow. OnStart resets the averaging state and the channel, so
 * it has to run before a run's first block.
 */
#include "windows/DatMeasureMDIFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "services/AppBus.h"
#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"
#include "windows/LimitsFM.h"
#include "windows/MySensor.h"
#include "windows/SeriesRedrawLock.h"
#include "windows/StreamDecoders.h"
#include "platform/chart/Axis.h"
#include "windows/WindowSettings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Truncation toward zero that stays inside int for any double.
int Trunc(double value)
{
    // Casting NaN or a value outside int is undefined in C++, hence the checks before the cast:
    // 2.9 gives 2, -2.9 gives -2 and 1e12 gives the largest int.
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    if (t >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (t <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

} // namespace

TfmDatMeasureMDI::TfmDatMeasureMDI(IMainServices* mainServices, QWidget* parent) : TfmMeasureMDI(mainServices, parent)
{
    alYAxis = new tActionList(this, QStringLiteral("alYAxis"));
    auto add = [this](const char* name, const QString& caption, const QString& hint, const QStringList& keys,
                      void (TfmDatMeasureMDI::*handler)(QObject*)) {
        tAction* a = alYAxis->Add(QLatin1String(name), caption, hint, keys);
        // A call through a member pointer still dispatches virtually, so a subclass's override of
        // a handler is the one that runs.
        a->OnExecute = [this, handler](QObject* sender) { (this->*handler)(sender); };
        return a;
    };
    acFixMinY = add("acFixMinY", QStringLiteral("Автоминимум по Y"),
                    QStringLiteral("Фиксирует на экране минимум графика вдоль оси Y"), {},
                    &TfmDatMeasureMDI::acFixMinYExecute);
    acFixMinY->SetAutoCheck(true);
    acChangeYLimits = add("acChangeYLimits", QStringLiteral("Ось Y"), QStringLiteral("Устанавливает пределы вдоль оси Y"),
                          {QStringLiteral("Alt+Y")}, &TfmDatMeasureMDI::acChangeYLimitsExecute);
    acFixMaxY = add("acFixMaxY", QStringLiteral("Автомаксимум по Y"),
                    QStringLiteral("Фиксирует на экране максимум графика вдоль оси Y"), {},
                    &TfmDatMeasureMDI::acFixMaxYExecute);
    acFixMaxY->SetAutoCheck(true);

    tbYAxis = new QToolBar(cbMDI);
    tbYAxis->setObjectName(QStringLiteral("tbYAxis"));
    for (tAction* a : {acFixMinY, acChangeYLimits, acFixMaxY})
        tbYAxis->addAction(a);
    AddBand(tbYAxis);
    edAVG = new QLineEdit(QStringLiteral("1"), cbMDI);
    edAVG->setObjectName(QStringLiteral("edAVG"));
    edAVG->setFixedWidth(40);
    AddBand(edAVG);
    chAVG = new QCheckBox(QStringLiteral("Усреднение"), cbMDI);
    chAVG->setObjectName(QStringLiteral("chAVG"));
    chAVG->setChecked(true);
    AddBand(chAVG);
    chAVG->hide();

    stbData = new QStatusBar(this);
    stbData->setObjectName(QStringLiteral("stbData"));
    stbData->setSizeGripEnabled(false);
    FormLayout()->addWidget(stbData);
}

void TfmDatMeasureMDI::ParseData(std::vector<unsigned char>& Data)
{
    // FChannel is carried from one block to the next, so a channel's data may continue across the
    // boundary. Log lines and disconnect messages go out before the values are delivered.
    tDecodedBlock block = tDecimalStreamDecoder::Decode(Data, FChannel);
    for (const QString& line : block.LogLines)
        LogWrite(line);
    for (int i = 0; i < block.Disconnects; ++i)
        AppBus::Post(WM_SENSOR_DISCONNECTED, Tag(), 0);
    {
        // Whatever the window's series do with the sixteen channels, the block costs one replot.
        tSeriesRedrawLock lock(*this);
        for (int channel = 0; channel < tDecimalStreamDecoder::ChannelCount; ++channel)
            AddValues(block.Values[channel], channel, 0);
    }
    stbData->update();
}

void TfmDatMeasureMDI::SetYRange(double Min, double Max)
{
    FMinY = Min;
    FMaxY = Max;
}

void TfmDatMeasureMDI::AutoScaleY(chart::Series* Series, double Y)
{
    AutoScaleYWithin(Series, Y, FMinY, FMaxY);
}

void TfmDatMeasureMDI::AutoScaleYWithin(chart::Series* Series, double Y, double Min, double Max)
{
    chart::Axis* axis = GetYAxis(Series);
    if (!axis || !std::isfinite(Y))
        return;
    // An empty or inverted configured range gives no step rather than one the wrong way.
    const double range = std::max(0.0, Max - Min);
    const double quarter = range * 0.25;
    // With a configured range of 0 to 100 a quarter is 25. On an axis showing 0 to 100, Y = 110
    // shifts it to 25 to 125, while Y = 130 lies 30 above the top and re-centres it to 80 to 180.
    // With FFixMinY on, the bottom stays and the top becomes 125 or 155.
    if (Y > axis->max()) {
        if (FFixMaxY) {
            if (!axis->autoMax())
                axis->setAutoMax(true);
        } else if (Y - axis->max() >= quarter) {
            // Far above: jump to the value instead of creeping up a quarter per point.
            if (FFixMinY)
                axis->setMax(Y + quarter);
            else
                axis->setMinMax(Y - range * 0.5, Y + range * 0.5);
        } else if (FFixMinY) {
            // The overshoot is below a quarter in this branch and the next, so a single step is
            // enough to bring Y under the new top.
            axis->setMax(axis->max() + quarter);
        } else {
            axis->moveMinMax(quarter);
        }
    }
    if (Y < axis->min())
        ScrollDown(*axis, FFixMinY, FFixMaxY, quarter);
}

void TfmDatMeasureMDI::Init()
{
    LogWrite(QStringLiteral("TfmDatMeasureMDI::Init Start"));
    TfmMeasureMDI::Init();
    tWindowSettings settings = OpenSettings();
    if (settings.Load()) {
        FMinY = settings.GetInt(QStringLiteral("MinY"), Trunc(FMinY));
        // FMinY has already been replaced, and the fallback for DeltaY is worked out from the new
        // value: with MinY stored as 10, DeltaY absent and FMaxY at 100, the fallback is 90 and
        // the top stays at 100.
        FMaxY = FMinY + settings.GetInt(QStringLiteral("DeltaY"), Trunc(FMaxY - FMinY));
        chAVG->setChecked(settings.GetInt(QStringLiteral("IsAverage"), 1) != 0);
        // Clamping keeps a restored count acceptable to AverageCount: 0 becomes 1 and 50000
        // becomes 10000.
        edAVG->setText(QString::number(std::clamp(settings.GetInt(QStringLiteral("Average"), 1), 1, kMaxAverageCount)));
    }
    SetYRange(FMinY, FMaxY);
    LogWrite(QStringLiteral("TfmDatMeasureMDI::Init Stop"));
}

void TfmDatMeasureMDI::WriteSettings(tWindowSettings& Settings)
{
    TfmMeasureMDI::WriteSettings(Settings);
    // The range is kept as whole numbers, bottom and height: -2.5 to 7.5 is written as -2 and 10,
    // which Init reads back as -2 to 8.
    Settings.SetInt(QStringLiteral("MinY"), Trunc(FMinY));
    Settings.SetInt(QStringLiteral("DeltaY"), Trunc(FMaxY - FMinY));
    Settings.SetInt(QStringLiteral("IsAverage"), chAVG->isChecked() ? 1 : 0);
    Settings.SetString(QStringLiteral("Average"), edAVG->text());
}

void TfmDatMeasureMDI::OnStart()
{
    TfmMeasureMDI::OnStart();
    edAVG->setEnabled(false);
    chAVG->setEnabled(false);
    // Drops a group that the last run left unfinished; otherwise its values would enter the first
    // mean of the new run.
    FAvgSum = 0;
    FAvgCount = AverageCount();
    FChannel = 0;
}

int TfmDatMeasureMDI::AverageCount() const
{
    bool ok = false;
    const int count = Trim(edAVG->text()).toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' не является правильным целым числом").arg(edAVG->text()));
    // A group of no values never completes, and one far too large is never filled: either way the
    // run would plot and export nothing.
    if (count < 1 || count > kMaxAverageCount)
        throw EConvertError(QStringLiteral("'%1' не является допустимым числом усреднений.\r\nВведите целое число от 1 до %2.")
                                .arg(edAVG->text())
                                .arg(kMaxAverageCount));
    return count;
}

void TfmDatMeasureMDI::CheckStart()
{
    // The count itself is discarded; the call is made for the EConvertError it raises when edAVG
    // holds no usable number.
    AverageCount();
}

void TfmDatMeasureMDI::OnStop()
{
    edAVG->setEnabled(true);
    chAVG->setEnabled(true);
    TfmMeasureMDI::OnStop();
}

void TfmDatMeasureMDI::InitExperiment(const tMySensor& Sensor)
{
    LogWrite(QStringLiteral("TfmDatMeasureMDI::InitExperiment Start"));
    edAVG->setText(QString::number(std::clamp(Sensor.ParamInt(QStringLiteral("Average"), 1), 1, kMaxAverageCount)));
    TfmMeasureMDI::InitExperiment(Sensor);
    // The call is virtual, so a charting window's axis takes the sensor's limits too.
    SetYRange(Sensor.Min, Sensor.Max);
    LogWrite(QStringLiteral("TfmDatMeasureMDI::InitExperiment Stop"));
}

void TfmDatMeasureMDI::SaveExperiment(tIniFile& Ini, const QString& Section)
{
    TfmMeasureMDI::SaveExperiment(Ini, Section);
    Ini.WriteString(Section, QStringLiteral("FormatY"), FFormatY);
    // Unlike the window settings, the limits are written here with the decimals that FFormatY
    // keeps.
    Ini.WriteString(Section, QStringLiteral("Min"), FormatFloat(FFormatY, FMinY));
    Ini.WriteString(Section, QStringLiteral("Max"), FormatFloat(FFormatY, FMaxY));
    Ini.WriteString(Section + QStringLiteral("_Params"), QStringLiteral("Average"), edAVG->text());
}

void TfmDatMeasureMDI::acFixMinYExecute(QObject*)
{
    // The axis does not change here; the switch is consulted when AutoScaleYWithin handles the
    // next value.
    FFixMinY = acFixMinY->Checked();
}

void TfmDatMeasureMDI::acFixMaxYExecute(QObject*)
{
    FFixMaxY = acFixMaxY->Checked();
}

void TfmDatMeasureMDI::acChangeYLimitsExecute(QObject*)
{
    // The dialog works on copies, so the range changes only when Ask returns true.
    double low = FMinY;
    double high = FMaxY;
    if (TfmLimits::Ask(this, QStringLiteral("Y"), FFormatY, low, high))
        SetYRange(low, high);
}
