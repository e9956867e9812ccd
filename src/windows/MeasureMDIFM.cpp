#include "windows/MeasureMDIFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Guard.h"
#include "platform/IniFile.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Plot.h"
#include "platform/chart/PlotOrder.h"
#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "services/Guarded.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"
#include "windows/CorrectorFM.h"
#include "windows/DeviceText.h"
#include "windows/MainServices.h"
#include "windows/MySensor.h"
#include "windows/SetFreqFM.h"
#include "windows/WindowMessages.h"
#include "windows/WindowSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Counts a sensor answers drive one exchange each; a garbled answer must not start thousands.
constexpr int MaxAnsweredCount = 255;

int ClampCount(int count, const char* what)
{
    if (count >= 0 && count <= MaxAnsweredCount)
        return count;
    const int clamped = count < 0 ? 0 : MaxAnsweredCount;
    LogWrite(QStringLiteral("%1 answered %2; taken as %3").arg(QLatin1String(what)).arg(count).arg(clamped));
    return clamped;
}

// Truncation toward zero into the int range (settings keep whole numbers).
int TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(t);
}

// The request's text after its key ("HARDWARE_SENSOR=3" -> "3"), read as an integer.
int IndexAfter(const QByteArray& request, int keyLength)
{
    return StrToIntDef(Trim(request.mid(keyLength, 255)), -1);
}

// Requests whose failures are expected often enough to never deserve a box.
bool IsQuietRequest(const QByteArray& request)
{
    static const QByteArray quiet[] = {"RAW", "UNITS=?", "CAPTION=?", "GYRO_THRESHOLD=?", "GYRO_NOISE=?", "TABLE=?"};
    for (const QByteArray& q : quiet)
        if (request == q)
            return true;
    return false;
}

// The link's acknowledgement of a command that expects no data: empty from a directly attached
// sensor, "CONNECT: Ok." (padded) from a hub. An exchange that failed never arrives as either: the
// relay hands over the link's error text for it.
bool IsBareAcknowledgement(const QByteArray& answer)
{
    return answer.isEmpty() || IsHubAcknowledgement(answer);
}

} // namespace

TfmMeasureMDI::TfmMeasureMDI(IMainServices* mainServices, QWidget* parent) : TfmMDI(mainServices, parent)
{
    setObjectName(QStringLiteral("fmMeasureMDI"));
    BuildActions();
    BuildForm();
    RegisterBaseHandlers();
    acToolsPrint->SetVisible(false);
    acToolsPrint->SetEnabled(false);
}

TfmMeasureMDI::~TfmMeasureMDI() = default;

QList<chart::Plot*> TfmMeasureMDI::Plots() const { return chart::PlotsInCreationOrder(*this); }

void TfmMeasureMDI::BuildActions()
{
    alTools = new tActionList(this, QStringLiteral("alTools"));
    auto add = [this](const char* name, const QString& caption, const QString& hint, const QStringList& keys,
                      void (TfmMeasureMDI::*handler)(QObject*)) {
        tAction* a = alTools->Add(QLatin1String(name), caption, hint, keys);
        a->OnExecute = [this, handler](QObject* sender) { (this->*handler)(sender); };
        return a;
    };
    acToolsTable = add("acToolsTable", QStringLiteral("Таблица..."), QStringLiteral("Выводит таблицу собранных данных"),
                       {QStringLiteral("Alt+T")}, &TfmMeasureMDI::acToolsTableExecute);
    acToolsExport = add("acToolsExport", QStringLiteral("Экспорт..."),
                        QStringLiteral("Экспортирует данные во внешний файл"), {QStringLiteral("Alt+E")},
                        &TfmMeasureMDI::acToolsExportExecute);
    acToolsFreq = add("acToolsFreq", QStringLiteral("Частота опроса..."),
                      QStringLiteral("Устанавливает частоту опроса датчика"), {QStringLiteral("Alt+F")},
                      &TfmMeasureMDI::acToolsFreqExecute);
    acToolsImage = add("acToolsImage", QStringLiteral("Сохранить изображение..."),
                       QStringLiteral("Сохранить изображение в файл"), {}, &TfmMeasureMDI::acToolsImageExecute);
    acCorrector = add("acCorrector", QStringLiteral("Параметры..."), QString(), {QStringLiteral("Ctrl+Alt+Y")},
                      &TfmMeasureMDI::acCorrectorExecute);
    acParams = add("acParams", QStringLiteral("Параметры..."), QString(), {QStringLiteral("Ctrl+Alt+P")},
                   &TfmMeasureMDI::acParamsExecute);
    acSetNumber = add("acSetNumber", QStringLiteral("acSetNumber"), QString(), {QStringLiteral("Ctrl+Alt+N")},
                      &TfmMeasureMDI::acSetNumberExecute);
    acToolsPrint = add("acToolsPrint", QStringLiteral("Печать..."), QStringLiteral("Вывести график на печать"), {},
                       &TfmMeasureMDI::acToolsPrintExecute);
    acFixMinX = add("acFixMinX", QStringLiteral("Автоминимум по X"),
                    QStringLiteral("Фиксирует на экране минимум графика вдоль оси X"), {},
                    &TfmMeasureMDI::acFixMinXExecute);
    acFixMinX->SetAutoCheck(true);
    acChangeXLimits = add("acChangeXLimits", QStringLiteral("Ось X"), QStringLiteral("Устанавливает пределы вдоль оси X"),
                          {QStringLiteral("Alt+X")}, &TfmMeasureMDI::acChangeXLimitsExecute);
    acFixMaxX = add("acFixMaxX", QStringLiteral("Автомаксимум по X"),
                    QStringLiteral("Фиксирует на экране максимум графика вдоль оси X"), {},
                    &TfmMeasureMDI::acFixMaxXExecute);
    acFixMaxX->SetAutoCheck(true);
}

void TfmMeasureMDI::BuildForm()
{
    for (tAction* a : {acToolsFreq, acToolsExport, acToolsTable, acToolsImage, acToolsPrint})
        tbMDI->addAction(a);

    tbXAxis = new QToolBar(cbMDI);
    tbXAxis->setObjectName(QStringLiteral("tbXAxis"));
    for (tAction* a : {acFixMinX, acChangeXLimits, acFixMaxX})
        tbXAxis->addAction(a);
    AddBand(tbXAxis);

    cbChoose = new QComboBox(cbMDI);
    cbChoose->setObjectName(QStringLiteral("cbChoose"));
    cbChoose->setFixedWidth(83);
    cbChoose->hide();
    connect(cbChoose, &QComboBox::activated, this, GuardedSlot([this](int) { cbChooseChange(); }));
    AddBand(cbChoose);

    chMode = new QCheckBox(QStringLiteral("По точкам"), cbMDI);
    chMode->setObjectName(QStringLiteral("chMode"));
    chMode->setChecked(true);
    chMode->hide();
    connect(chMode, &QCheckBox::clicked, this, GuardedSlot([this](bool) { chModeClick(); }));
    AddBand(chMode);

    cbMultiSensor = new QComboBox(cbMDI);
    cbMultiSensor->setObjectName(QStringLiteral("cbMultiSensor"));
    cbMultiSensor->setFixedWidth(145);
    cbMultiSensor->hide();
    connect(cbMultiSensor, &QComboBox::activated, this, GuardedSlot([this](int) { cbMultiSensorChange(); }));
    AddBand(cbMultiSensor);
}

void TfmMeasureMDI::RegisterBaseHandlers()
{
    using W = TfmMeasureMDI;
    RegisterExact("MIN_VALUE=?", &W::OnGetMinValue);
    RegisterExact("MAX_VALUE=?", &W::OnGetMaxValue);
    RegisterExact("MIN_FREQ=?", &W::OnGetMinFreq);
    RegisterExact("MAX_FREQ=?", &W::OnGetMaxFreq);
    RegisterExact("FREQ=?", &W::OnGetFreq);
    RegisterPrefix("FREQ", &W::OnSetFreq);
    for (const char* key : {"NOISE=?", "MATERIAL=?", "CORRECTOR_10=?", "CORRECTOR_20=?", "CORRECTOR_50=?",
                            "CORRECTOR_100=?", "CALIBR=?", "CORRECTOR_1=?", "CORRECTOR_2=?", "CORRECTOR_5=?",
                            "ID=?", "GAIN_ST1=?", "GAIN_ST2=?", "OUT_OFFSET=?", "FILTER=?", "PRECISION=?"})
        RegisterExact(key, &W::OnGetParamValue);
    RegisterExact("PARAM_COUNT", &W::OnGetParamCount);
    RegisterPrefix("PARAM", &W::OnGetParam);
    for (const char* key : {"SECTORS=?", "MAXIMUM=?", "ZERO=?", "SLOPE=?"})
        RegisterExact(key, &W::OnGetParamValue);
    RegisterExact("CAPTION=?", &W::OnGetCaption);
    RegisterExact("UNITS=?", &W::OnGetUnits);
    for (const char* key : {"SRC_ID=?", "SRC_CH=?", "RECV_PACKETS=?", "LOST_PACKETS=?"})
        RegisterExact(key, &W::OnGetParamValue);
    RegisterExact("HARDWARE_SENSORS_COUNT=?", &W::OnGetHardwareSensorsCount);
    RegisterPrefix("HARDWARE_SENSOR", &W::OnGetHardwareSensor);
    RegisterExact("ACTIVE_HARDWARE_SENSOR=?", &W::OnGetActiveHardwareSensor);
    RegisterPrefix("ACTIVE_HARDWARE_SENSOR", &W::OnSetActiveHardwareSensor);
}

// --- life ---------------------------------------------------------------------------------------

void TfmMeasureMDI::Start(const tStartInfo& info)
{
    Guard([this] { AfterConstruction(); });
    SetCaption(info.Caption);
    Guard([&] { SetSerialNumber(info.SerialNumber); });
    SetTag(info.Tag);
    FDottedDate = info.DottedDate;
    Guard([this] { Init(); });
}

void TfmMeasureMDI::AfterConstruction() {}

void TfmMeasureMDI::Init()
{
    LogWrite(QStringLiteral("TfmMeasureMDI::Init Start"));
    FModelCode = MainServices() ? MainServices()->SensorRowField(Tag(), 0) : QString();
    if (FModelCode.startsWith(QLatin1String("ZZ"))) {
        cbMultiSensor->show();
        SendCommand("HARDWARE_SENSORS_COUNT=?", 39);
        SendCommand("ACTIVE_HARDWARE_SENSOR=?", 39);
    }
    for (const char* query : {"MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?", "MIN_VALUE=?", "MAX_VALUE=?", "CAPTION=?", "UNITS=?"})
        SendCommand(query, 39);
    cbChoose->hide();
    chMode->setFixedWidth(75);

    // A settings section that cannot be read or applied is reported; the sensor still gets its
    // period below. A key that is missing or no integer counts as not stored.
    constexpr int notStored = std::numeric_limits<int>::min();
    int storedPeriod = notStored;
    Guard([this, &storedPeriod] {
        tWindowSettings settings = OpenSettings();
        if (!settings.Load())
            return;
        storedPeriod = settings.GetInt(QStringLiteral("Freq"), notStored);
        FMinX = settings.GetInt(QStringLiteral("MinX"), TruncToInt(FMinX));
        FMaxX = FMinX + settings.GetInt(QStringLiteral("DeltaX"), 20);
        SetXRange(FMinX, FMaxX);
    });
    if (storedPeriod != notStored) {
        StartPeriod(storedPeriod);
    } else if (FPeriod.IsKnown()) {
        StartPeriod(FFreq);
    } else if (!FPeriod.IsLost()) {
        // An answer that was no period: the window's own, or the base's, within the sensor's limits.
        StartPeriod(WithinLimits(FFreq));
    } else {
        // The sensor did not tell its period: it gets the window's, within the limits it reported,
        // and what it acknowledges is the period the window knows. One it does not take leaves
        // the question for the run. The placeholder of a multi-sensor device gives it too: where
        // a hardware sensor's own window replaces it, that window sends its own period after it.
        const int period = WithinLimits(FFreq);
        if (!TryPeriod(period))
            LogWrite(QStringLiteral("TfmMeasureMDI::Init: the sensor did not take the period %1 us").arg(period));
    }
    LogWrite(QStringLiteral("TfmMeasureMDI::Init Stop"));
}

int TfmMeasureMDI::WithinLimits(int Period) const
{
    // Limits that contradict each other bound nothing.
    if (FMinFreq <= 0 || FMaxFreq < FMinFreq)
        return Period;
    return std::clamp(Period, FMinFreq, FMaxFreq);
}

void TfmMeasureMDI::SetDefaultPeriod(int Period)
{
    FFreq = Period;
    FDefaultFreq = Period;
}

bool TfmMeasureMDI::TryPeriod(int Period)
{
    // No sensor samples at a period of zero or less; its points would all lie at t = 0.
    if (Period <= 0) {
        LogWrite(QStringLiteral("TfmMeasureMDI: period %1 us is no period, not sent").arg(Period));
        return false;
    }
    if (IsMainSetFrequency()) {
        FFreq = Period;
        PostSetFrequency(Tag(), Period);
        return true;
    }
    // The acknowledgement (OnSetFreq), or the sensor's answer after a lost one, is what sets
    // FFreq. A sensor that refused a period it already had still has it, so a period equal to
    // FFreq counts as taken either way.
    FPeriod.ForgetPeriodSettingLost();
    SendQuietly("FREQ=" + QByteArray::number(Period), 0);
    return FFreq == Period && !FPeriod.IsLost();
}

void TfmMeasureMDI::StartPeriod(int Stored)
{
    if (TryPeriod(Stored))
        return;
    const auto ms = [](int period) { return TfmSetFreq::PeriodText(period) + QStringLiteral(" мс"); };
    QString told;
    if (Stored <= 0)
        told = QStringLiteral("Значение периода оцифровки в настройках окна (") + QString::number(Stored)
               + QStringLiteral(") не является периодом.");
    else if (FPeriod.PeriodSettingLost())
        told = QStringLiteral("Датчик не ответил на установку периода оцифровки из настроек окна (") + ms(Stored)
               + QStringLiteral(").");
    else
        told = QStringLiteral("Датчик не принял период оцифровки из настроек окна (") + ms(Stored) + QStringLiteral(").");
    const QString unknown = QStringLiteral("\r\nПериод будет запрошен у датчика перед измерениями.");
    // With the link silent a fallback might not reach the sensor either; it is asked later.
    if (FPeriod.PeriodSettingLost()) {
        Prompts().Warning(told + unknown);
        return;
    }
    if (FDefaultFreq <= 0) {
        // A window that names no period of its own keeps the one its sensor reported.
        Prompts().Warning(told + (FPeriod.IsKnown()
                                      ? QStringLiteral("\r\nОставлен период датчика: ") + ms(FFreq) + u'.'
                                      : QStringLiteral("\r\nПериод датчика неизвестен.")));
        return;
    }
    // Without the sensor's own period, the default is brought within the limits it reported.
    const int fallback = FPeriod.IsKnown() ? FDefaultFreq : WithinLimits(FDefaultFreq);
    if (fallback != Stored && TryPeriod(fallback)) {
        Prompts().Warning(told + QStringLiteral("\r\nУстановлен период по умолчанию: ") + ms(fallback) + u'.');
        return;
    }
    if (FPeriod.PeriodSettingLost()) {
        Prompts().Warning(told + QStringLiteral("\r\nДатчик не ответил на установку периода по умолчанию (")
                          + ms(fallback) + QStringLiteral(").") + unknown);
        return;
    }
    // The sensor keeps the period it reported when the window asked it.
    Prompts().Warning(told + QStringLiteral("\r\nПериод по умолчанию (") + ms(fallback)
                      + QStringLiteral(") также не принят."));
}

tWindowSettings TfmMeasureMDI::OpenSettings() const
{
    return tWindowSettings(Caption(), FSerialNumber);
}

void TfmMeasureMDI::WriteSettings(tWindowSettings& Settings)
{
    Settings.SetInt(QStringLiteral("Freq"), FFreq);
    // A window restarts at 0 with the saved width.
    Settings.SetString(QStringLiteral("MinX"), QStringLiteral("0"));
    Settings.SetInt(QStringLiteral("DeltaX"), TruncToInt(FMaxX - FMinX));
}

void TfmMeasureMDI::SaveSettings()
{
    tWindowSettings settings = OpenSettings();
    WriteSettings(settings);
    settings.Save();
}

void TfmMeasureMDI::FormDestroy()
{
    SaveSettings();
}

bool TfmMeasureMDI::IsMainSetFrequency() const
{
    return FModelCode == QLatin1String("R757") || FModelCode == QLatin1String("R753")
           || FModelCode == QLatin1String("R756");
}

void TfmMeasureMDI::ApplyFrequency(int Period)
{
    if (IsMainSetFrequency())
        PostSetFrequency(Tag(), Period);
    else
        SendCommand("FREQ=" + QByteArray::number(Period), 0);
}

QList<tAction*> TfmMeasureMDI::DeviceCommands() const
{
    return {acToolsFreq, acCorrector, acParams, acSetNumber};
}

void TfmMeasureMDI::OnStart()
{
    FAxisRanges.Clear();
    cbChoose->setEnabled(false);
    cbMultiSensor->setEnabled(false);
    FMarkedPoints.clear();
    // While the device streams the main window relays nothing to its sensors: a setting chosen
    // now would never reach the sensor, and the window would show and plot with one it has not.
    FDisabledForRun.clear();
    for (tAction* a : DeviceCommands())
        if (a->Enabled()) {
            a->SetEnabled(false);
            FDisabledForRun.append(a);
        }
}

void TfmMeasureMDI::OnStop()
{
    cbChoose->setEnabled(true);
    cbMultiSensor->setEnabled(true);
    for (const QPointer<tAction>& a : std::as_const(FDisabledForRun))
        if (a)
            a->SetEnabled(true);
    FDisabledForRun.clear();
}

void TfmMeasureMDI::InitExperiment(const tMySensor& Sensor)
{
    LogWrite(QStringLiteral("TfmMeasureMDI::InitExperiment Start"));
    SetXRange(Sensor.MinX, Sensor.MaxX);
    FFreq = Sensor.Freq;
    FFormatX = Sensor.FormatX;
    FFormatY = Sensor.FormatY;
    ApplyFrequency(Sensor.Freq);
    const bool fixMinX = Sensor.ParamInt(QStringLiteral("FixMinX"), 0) == 1;
    if (fixMinX != acFixMinX->Checked())
        acFixMinX->Execute();
    UpdateChoose();
    LogWrite(QStringLiteral("TfmMeasureMDI::InitExperiment Stop"));
}

void TfmMeasureMDI::SaveExperiment(tIniFile& Ini, const QString& Section)
{
    Ini.WriteString(Section, QStringLiteral("ID"), QStringLiteral("1"));
    Ini.WriteString(Section, QStringLiteral("Name"), FModelCode);
    Ini.WriteString(Section, QStringLiteral("Freq"), QString::number(FFreq));
    Ini.WriteString(Section, QStringLiteral("FormatX"), FFormatX);
    Ini.WriteString(Section, QStringLiteral("MinX"), FormatFloat(FFormatX, FMinX));
    Ini.WriteString(Section, QStringLiteral("MaxX"), FormatFloat(FFormatX, FMaxX));
}

bool TfmMeasureMDI::IsReady()
{
    return FReady > 0;
}

void TfmMeasureMDI::CheckStart() {}

bool TfmMeasureMDI::HoldsData() const
{
    for (const chart::Plot* plot : Plots())
        for (const auto& series : plot->seriesList())
            if (series->count() > 0)
                return true;
    return false;
}

bool TfmMeasureMDI::AskReady()
{
    FReady = -1;
    SendCommand("READY=?", 1);
    if (FReady < 0)
        FReady = 0;
    return TfmMeasureMDI::IsReady();
}

void TfmMeasureMDI::OnGetReady(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FReady = !Answer.isEmpty() && Answer.at(0) == 'Y' ? 1 : 0;
    Handled = true;
}

void TfmMeasureMDI::ParseData(std::vector<unsigned char>& /*Data*/) {}
void TfmMeasureMDI::SyncStaticMarker(const tMarkerMoved& /*Source*/) {}
void TfmMeasureMDI::SyncLineMarker(const tMarkerMoved& /*Source*/) {}
void TfmMeasureMDI::SyncMarkerButton() {}
void TfmMeasureMDI::AddValues(std::vector<double>& /*Values*/, int /*Channel*/, int /*Flag*/) {}
void TfmMeasureMDI::ExportData(QStringList& /*Lines*/) {}

void TfmMeasureMDI::SetSerialNumber(const QString& SerialNumber)
{
    FSerialNumber = SerialNumber;
}

QString TfmMeasureMDI::GetSerialNumber()
{
    return FSerialNumber;
}

bool TfmMeasureMDI::GetValue(int /*Channel*/, double& Value)
{
    Value = 0.0;
    return false;
}

void TfmMeasureMDI::SetXRange(double Min, double Max)
{
    FMinX = Min;
    FMaxX = Max;
}

tSensorWindowClosed TfmMeasureMDI::ClosedMessage() const
{
    tSensorWindowClosed msg = TfmMDI::ClosedMessage();
    msg.SwitchingSensor = FSwitchingSensor;
    if (!cbMultiSensor->isHidden())
        msg.HardwareSensorCode = cbMultiSensor->currentText();
    return msg;
}

QList<tAction*> TfmMeasureMDI::Actions() const
{
    QList<tAction*> all;
    for (tActionList* list : findChildren<tActionList*>())
        all += list->Actions();
    return all;
}

void TfmMeasureMDI::SetActionsEnabled(bool enabled)
{
    for (tAction* a : Actions())
        a->SetEnabled(enabled);
}

// --- commands and answers -----------------------------------------------------------------------

void TfmMeasureMDI::SendCommand(const QByteArray& Command, int AnswerLength)
{
    FPeriod.Sending(Command, AnswerLength);
    if (MainServices())
        MainServices()->RelayCommand(this, Command, AnswerLength);
}

std::function<void(const QByteArray&, std::function<void(const QByteArray&, bool&)>)> TfmMeasureMDI::AnswerRegistration(bool Prefix)
{
    return [this, Prefix](const QByteArray& key, std::function<void(const QByteArray&, bool&)> handler) {
        tAnswerEvent event = [handler](const QByteArray&, const QByteArray& answer, bool& handled) { handler(answer, handled); };
        if (Prefix)
            RegisterPrefix(key, std::move(event));
        else
            RegisterExact(key, std::move(event));
    };
}

void TfmMeasureMDI::DeliverAnswer(const QByteArray& Request, const QByteArray& Answer)
{
    using eFollowUp = tSensorPeriod::eFollowUp;
    const bool failed = IsLinkFailure(Answer);
    const bool recovering = FAskingPeriod || FRecoveringPeriod;
    eFollowUp next = eFollowUp::Nothing;
    bool showErrors = true;
    if (failed) {
        const bool wasLost = FPeriod.IsLost();
        next = FPeriod.FailedOnLink(Request, recovering);
        if (FPeriod.IsLost() && !wasLost)
            LogWrite(QStringLiteral("%1 failed on the link: the sensor's period is not known").arg(ShownDeviceText(Request)));
        // Only the answer may have been lost: the sensor says whether it took the setting, and a
        // period it took is no failure to show. A period given to recover one the sensor does not
        // tell is not asked after: its question has just gone unanswered.
        if (tSensorPeriod::IsPeriodSetting(Request) && !FRecoveringPeriod) {
            AskPeriod();
            showErrors = !FPeriod.IsKnown() || FFreq != SettingNumber(Request);
        }
    }
    bool taken = true;
    if (FQuietRequest.isEmpty() || Request != FQuietRequest) {
        taken = Guard([&] { OnAnswer(Request, Answer, showErrors); });
    } else {
        // The sender reports the outcome itself, once; what went wrong goes to the log.
        try {
            OnAnswer(Request, Answer, false);
        } catch (...) {
            taken = false;
            LogWrite(QStringLiteral("Answer not taken: ") + ExceptionText(std::current_exception()));
        }
        FQuietAnswered = !failed && taken;
    }
    if (!failed)
        next = FPeriod.Answered(Request, Answer, taken, recovering);
    if (IsTornDown())
        return;
    if (next == eFollowUp::GivePeriodAgain)
        GivePeriodAgain();
    else if (!failed && !recovering && FPeriod.RecoverOnLinkReturn(Request))
        RecoverPeriod(1);
}

void TfmMeasureMDI::GivePeriodAgain()
{
    const int period = WithinLimits(FPeriod.PeriodToGive(FFreq));
    LogWrite(QStringLiteral("TfmMeasureMDI: the sensor did not confirm its period; it is given %1 us").arg(period));
    const bool taken = TryPeriod(period);
    // The main window's device reports whether it took the period (PeriodSet, PeriodNotSet).
    if (!IsMainSetFrequency())
        FPeriod.GivenAgain(taken && FPeriod.IsKnown());
    if (FPeriod.IsLost())
        LogWrite(QStringLiteral("TfmMeasureMDI: the sensor did not take the period %1 us").arg(period));
}

bool TfmMeasureMDI::SendQuietly(const QByteArray& Request, int AnswerLength)
{
    const QByteArray heldRequest = std::exchange(FQuietRequest, Request);
    const bool heldAnswered = std::exchange(FQuietAnswered, false);
    SendCommand(Request, AnswerLength);
    FQuietRequest = heldRequest;
    return std::exchange(FQuietAnswered, heldAnswered);
}

void TfmMeasureMDI::AskPeriod()
{
    if (FAskingPeriod)
        return;
    FAskingPeriod = true;
    const auto restore = qScopeGuard([this] { FAskingPeriod = false; });
    SendQuietly("FREQ=?", 39);
}

void TfmMeasureMDI::RecoverPeriod(int Questions)
{
    if (FRecoveringPeriod || IsTornDown())
        return;
    FRecoveringPeriod = true;
    const auto restore = qScopeGuard([this] { FRecoveringPeriod = false; });
    for (int asked = 0; asked < Questions && FPeriod.IsLost(); ++asked)
        AskPeriod();
    // The main window's device gives its period itself and says whether it took it.
    if (!FPeriod.IsLost() || IsMainSetFrequency() || IsTornDown())
        return;
    // The sensor leaves its period untold. Answered limits show the link answers, so it is given
    // one as Init gives it; unanswered, the link is still silent and nothing is given blindly.
    if (SendQuietly("MIN_FREQ=?", 39) && !IsTornDown() && SendQuietly("MAX_FREQ=?", 39) && !IsTornDown())
        GivePeriodAgain();
}

bool TfmMeasureMDI::RecoverPeriodForRun()
{
    // The first answer may still be one the sensor gave late to an earlier question; a second
    // question comes after the line has been cleared of it.
    if (FPeriod.IsLost())
        RecoverPeriod(2);
    return !FPeriod.IsLost();
}

void TfmMeasureMDI::PeriodSet(int Period)
{
    FFreq = Period;
    FPeriod.Told();
}

void TfmMeasureMDI::PeriodNotSet()
{
    LogWrite(QStringLiteral("TfmMeasureMDI: the period %1 us did not reach sensor %2").arg(FFreq).arg(Tag()));
    FPeriod.Lose();
    // The setting's exchange failed as one of the window's own would: asked again on the link's return.
    FPeriod.LinkFailedElsewhere();
    AskPeriod();
}
void TfmMeasureMDI::OnAnswer(const QByteArray& Request, const QByteArray& Answer, bool ShowErrors)
{
    if (Answer.startsWith("CONNECT: Error")) {
        LogWrite(QStringLiteral("Answer error: -> %1 <- %2").arg(DecodeDeviceText(Request), DecodeDeviceText(Answer)));
        if (ShowAnswerErrors && ShowErrors && !FCorrector && !IsQuietRequest(Request))
            ShowAnswerError(Request, Answer);
        return;
    }
    ShowAnswerErrors = true;
    FHandlers.Dispatch(Request, Answer);
}

void TfmMeasureMDI::ShowAnswerError(const QByteArray& Request, const QByteArray& Answer)
{
    // Timers keep sending while the box is open; their failures would stack boxes on top of it.
    if (FErrorBoxOpen)
        return;
    struct tOpen {
        tOpen() { FErrorBoxOpen = true; }
        ~tOpen() { FErrorBoxOpen = false; }
    } open;
    const QString text = QStringLiteral("Ошибка: \r\n ->") + ShownDeviceText(Request) + QStringLiteral("\r\n <-")
                         + ShownDeviceText(Answer);
    if (Prompts().Message(tMsgKind::Error, 20000, text, mbOK | mbCancel) == mbOK)
        ShowAnswerErrors = false;
}

int TfmMeasureMDI::ReadPeriod(const char* name, const QByteArray& Request, const QByteArray& Answer) const
{
    const int value = StrToIntDef(Trim(Answer), -1);
    if (value == -1)
        throw AnswerFormatError(QStringLiteral("TfmMeasureMDI::") + QLatin1String(name), Request, Answer);
    return value;
}

void TfmMeasureMDI::OnGetMinFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    FMinFreq = ReadPeriod("OnGetMinFreq", Request, Answer);
    Handled = true;
}

void TfmMeasureMDI::OnGetMaxFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    FMaxFreq = ReadPeriod("OnGetMaxFreq", Request, Answer);
    Handled = true;
}

void TfmMeasureMDI::OnGetFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    FFreq = ReadPeriod("OnGetFreq", Request, Answer);
    Handled = true;
}

void TfmMeasureMDI::OnSetFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    const int period = IndexAfter(Request, 5);
    if (!IsBareAcknowledgement(Answer) || period == -1)
        throw AnswerFormatError(QStringLiteral("TfmMeasureMDI::OnSetFreq"), Request, Answer);
    // This sensor's value range depends on its period.
    if (FModelCode == QLatin1String("V257")) {
        SendCommand("MIN_VALUE=?", 39);
        SendCommand("MAX_VALUE=?", 39);
    }
    FFreq = period;
    Handled = true;
}

void TfmMeasureMDI::OnGetMinValue(const QByteArray&, const QByteArray&, bool&) {}
void TfmMeasureMDI::OnGetMaxValue(const QByteArray&, const QByteArray&, bool&) {}

void TfmMeasureMDI::OnGetCaption(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FCaption = DeviceText(Answer);
    Handled = true;
}

void TfmMeasureMDI::OnGetUnits(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FUnits = DeviceText(Answer);
    Handled = true;
    // Only a window with a single chart knows which axis the sensor's quantity belongs to.
    const QList<chart::Plot*> plots = findChildren<chart::Plot*>();
    if (plots.size() != 1)
        return;
    QString caption = FCaption;
    if (!FUnits.isEmpty())
        caption += QStringLiteral(", ") + FUnits;
    plots.first()->leftAxis().setCaption(caption);
}

void TfmMeasureMDI::OnGetParamValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    if (!FCorrector)
        return;
    QString value = DeviceText(Answer);
    if (value.isEmpty())
        value = QStringLiteral(" ");
    // The key decodes as its row was named by OnGetParam: one character set both ways.
    FCorrector->vleData->SetValues(DecodeDeviceText(Request.chopped(std::min<qsizetype>(2, Request.size()))), value);
    Handled = true;
}

void TfmMeasureMDI::OnGetParamCount(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (!FCorrector)
        return;
    const int count = ClampCount(StrToIntDef(Trim(Answer), 0), "PARAM_COUNT");
    for (int i = 0; i < count; ++i)
        SendCommand("PARAM=" + QByteArray::number(i), 39);
    Handled = true;
}

void TfmMeasureMDI::OnGetParam(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    const int index = IndexAfter(Request, 6);
    if (!FCorrector || Answer.isEmpty() || index < 0)
        return;
    const QByteArray name = Trim(Answer);
    FCorrector->vleData->InsertRow(DeviceText(name), QStringLiteral("?"), true);
    RegisterExact(name + "=?", &TfmMeasureMDI::OnGetParamValue);
    Handled = true;
}

void TfmMeasureMDI::OnGetHardwareSensorsCount(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (cbMultiSensor->isHidden())
        return;
    cbMultiSensor->clear();
    const int count = ClampCount(StrToIntDef(Trim(Answer), 0), "HARDWARE_SENSORS_COUNT");
    for (int i = 0; i < count; ++i) {
        const QByteArray request = "HARDWARE_SENSOR=" + QByteArray::number(i);
        cbMultiSensor->addItem(QString::fromLatin1(request));
        SendCommand(request, 39);
    }
    Handled = true;
}

void TfmMeasureMDI::OnGetHardwareSensor(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    if (cbMultiSensor->isHidden())
        return;
    const int index = IndexAfter(Request, 16);
    if (!Answer.isEmpty() && index >= 0 && index < cbMultiSensor->count())
        cbMultiSensor->setItemText(index, DeviceText(Answer));
    Handled = true;
}

void TfmMeasureMDI::OnGetActiveHardwareSensor(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    if (cbMultiSensor->isHidden())
        return;
    const int index = StrToIntDef(Trim(Answer), -1);
    if (index < 0 || index >= cbMultiSensor->count())
        return;
    cbMultiSensor->setCurrentIndex(index);
    Handled = true;
}

void TfmMeasureMDI::OnSetActiveHardwareSensor(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    if (cbMultiSensor->isHidden())
        return;
    const int index = IndexAfter(Request, 23);
    // A directly attached device acknowledges the switch with nothing, a hub with its padded
    // "CONNECT: Ok."; both mean the device took it. Any other answer is a refusal.
    if (!IsBareAcknowledgement(Answer) || index < 0 || index >= cbMultiSensor->count())
        return;
    FSwitchingSensor = true;
    Handled = true;
    close();
}

void TfmMeasureMDI::cbMultiSensorChange()
{
    SendCommand("ACTIVE_HARDWARE_SENSOR=" + QByteArray::number(cbMultiSensor->currentIndex()), 0);
}


// --- tool-bar commands --------------------------------------------------------------------------

void TfmMeasureMDI::acFixMinXExecute(QObject*)
{
    FFixMinX = acFixMinX->Checked();
}

void TfmMeasureMDI::acFixMaxXExecute(QObject*)
{
    FFixMaxX = acFixMaxX->Checked();
}

