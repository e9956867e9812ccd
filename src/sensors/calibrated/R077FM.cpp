/*
 * Counts pulses in equal periods, ends the run after a set number of them and hands the counts to
 * a table or to the distribution dialog. AddValues feeds samples to FCharts, which reports edges
 * and closes periods, while FPulseCount holds the count of the open period. Closed counts live in
 * Line1, and ExportData sums them in groups for both the table and the dialog. The settings are
 * kept as text in read-only edits and read back through Period, Count and Interval. OnStart locks
 * their buttons, so they hold still during a run.
 */
#include "sensors/calibrated/R077FM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/R077ProcessFM.h"
#include "services/FormatFloat.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "windows/AskValidated.h"
#include "windows/CountCharts.h"
#include "windows/MainServices.h"
#include "windows/SensorWindowRegistry.h"
#include "windows/TableFM.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const tSensorWindowRegistration registration("TfmR077", [](IMainServices* main) {
    return std::make_unique<TfmR077>(main);
});

// One setting of the control bar: its caption, the read-only value and the "..." button that
// asks for a new one.
QWidget* MakeSettingPanel(QWidget* parent, const char* name, const QString& caption, const QString& text,
                          QLineEdit*& edit, QToolButton*& button, const char* editName, const char* buttonName)
{
    // The edit and the button go back to the caller through the reference parameters; the panel,
    // as their parent, owns them along with the label.
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);
    auto* label = new QLabel(caption, panel);
    edit = new QLineEdit(text, panel);
    edit->setObjectName(QLatin1String(editName));
    // Typing is shut out so that the text changes through the "..." dialogs, whose input
    // ParsePositive checks. SettingValue counts on that.
    edit->setReadOnly(true);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    label->setBuddy(edit);
    button = new QToolButton(panel);
    button->setObjectName(QLatin1String(buttonName));
    button->setText(QStringLiteral("..."));
    row->addWidget(label);
    row->addWidget(edit);
    row->addWidget(button);
    return panel;
}

// A whole number of at least 1, as the settings take it.
int ParsePositive(const QString& text)
{
    // toInt also fails on overflow and fractions, so " 12 " gives 12 while "0", "-3", "1.5" and
    // "99999999999" throw; the dialogs are opened with AskAgain for such input.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 1)
        throw Exception(QStringLiteral("'%1' is not a positive integer").arg(text));
    return value;
}

// The value a setting's text holds; the texts are only ever set to positive integers.
int SettingValue(const QLineEdit* edit)
{
    // Falling back to 1 keeps the result positive, which ExportData needs because it divides by
    // the multiplier.
    const int value = edit->text().toInt();
    return value > 0 ? value : 1;
}

// The table's footer rows: the labels in the group column, the mean and the error of the counts.
const QStringList kTableFooters = {
    QStringLiteral("FooterRowCount=2"),
    QStringLiteral("Field0_FooterCount=2"),
    QStringLiteral("Field0_Footer0_Type=Среднее"),
    QStringLiteral("Field0_Footer1_Type=СКО"),
    QStringLiteral("Field1_FooterCount=2"),
    QStringLiteral("Field1_Footer0_Type=AVG"),
    QStringLiteral("Field1_Footer0_DisplayFormat=0.0"),
    QStringLiteral("Field1_Footer1_Type=ERR_SQR"),
    QStringLiteral("Field1_Footer1_DisplayFormat=0.000"),
};

} // namespace

TfmR077::TfmR077(IMainServices* mainServices, QWidget* parent) : TfmBinMeasureMDI(mainServices, parent)
{
    setObjectName(QStringLiteral("fmR077"));
    FMinX = 0;
    FMaxX = 60.0;
    acFixMinX->SetChecked(true);
    FFixMinX = acFixMinX->Checked();
    FFixMaxX = acFixMaxX->Checked();

    FCharts = new tCountCharts(*this, FFormatX, FFormatY);
    // Copies the parts built by FCharts into the window's own tCountChartParts base, so both refer
    // to the same objects. It has to come before the lines that use those parts.
    static_cast<tCountChartParts&>(*this) = *FCharts;
    Plot1->leftAxis().setCaption(QStringLiteral("Отсчетов за период"));
    ClientLayout()->addWidget(slV, 1);

    AddBand(lbData);
    acToolsProcess = alTools->Add(QStringLiteral("acToolsProcess"), QStringLiteral("Обработать"),
                                  QStringLiteral("Обработка полученных результатов"));
    acToolsProcess->OnExecute = [this](QObject* sender) { acToolsProcessExecute(sender); };
    QToolBar* tlbProcess = AddButtonBand(QStringLiteral("tlbProcess"));
    tbToolsProcess = new QToolButton(tlbProcess);
    tbToolsProcess->setObjectName(QStringLiteral("tbToolsProcess"));
    tbToolsProcess->setDefaultAction(acToolsProcess);
    tbToolsProcess->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tlbProcess->addWidget(tbToolsProcess);
    tbXAxis->hide();

    // The initial texts are the default settings themselves, not mere display, so they must be
    // positive integers as well.
    pnPeriod = MakeSettingPanel(cbMDI, "pnPeriod", QStringLiteral("Период, c :"), QStringLiteral("10"), lbePeriod,
                                sbEditPeriod, "lbePeriod", "sbEditPeriod");
    pnCount = MakeSettingPanel(cbMDI, "pnCount", QStringLiteral("Кол-во измерений :"), QStringLiteral("400"), lbeCount,
                               sbCount, "lbeCount", "sbCount");
    pnInterval = MakeSettingPanel(cbMDI, "pnInterval", QStringLiteral("Множитель :"), QStringLiteral("1"), lbeInterval,
                                  sbInterval, "lbeInterval", "sbInterval");
    for (QWidget* panel : {pnPeriod, pnCount, pnInterval})
        AddBand(panel);
    connect(sbEditPeriod, &QToolButton::clicked, this, GuardedSlot([this] { sbEditPeriodClick(); }));
    connect(sbCount, &QToolButton::clicked, this, GuardedSlot([this] { sbCountClick(); }));
    connect(sbInterval, &QToolButton::clicked, this, GuardedSlot([this] { sbIntervalClick(); }));

    FormLayout()->addWidget(stbData);
    // Brings both plots' axes into line with the default text: 10 seconds gives 0 to 10 on Plot0
    // and 0 to 60 on Plot1.
    SetPeriod(Period());

    // Has this window as its parent and is watched by a QPointer, which turns null once the dialog
    // is destroyed; the users of the pointer test for that.
    FDistributionForm = new TfmR077Process(this);
}

tBitStreamDecoder::tOptions TfmR077::DecoderOptions() const
{
    return {tBitStreamDecoder::tMode::OneInput, 6, FFreq};
}

TfmR077Process* TfmR077::DistributionForm() const
{
    return FDistributionForm.data();
}

int TfmR077::Period() const
{
    return SettingValue(lbePeriod);
}

int TfmR077::Count() const
{
    return SettingValue(lbeCount);
}

int TfmR077::Interval() const
{
    return SettingValue(lbeInterval);
}

void TfmR077::SetPeriod(int Seconds)
{
    // The text is the stored setting, and the axes are derived from it: the signal plot spans one
    // period and the count plot six, so 20 seconds gives 0 to 20 and 0 to 120. FMinX and FMaxX
    // follow the count plot.
    lbePeriod->setText(QString::number(Seconds));
    Plot0->bottomAxis().setMinMax(0, Seconds);
    Plot1->bottomAxis().setMinMax(0, 6.0 * Seconds);
    FMinX = 0;
    FMaxX = 6.0 * Seconds;
}

void TfmR077::sbEditPeriodClick()
{
    // An empty result leaves the period and the axes as they were.
    if (const std::optional<int> p = AskValidated(QStringLiteral("Введите период измерений, с:"), lbePeriod->text(),
                                                  ParsePositive, eRejectedText::AskAgain))
        SetPeriod(*p);
}

void TfmR077::sbCountClick()
{
    if (const std::optional<int> n = AskValidated(QStringLiteral("Введите количество измерений: "), lbeCount->text(),
                                                  ParsePositive, eRejectedText::AskAgain))
        lbeCount->setText(QString::number(*n));
}

void TfmR077::sbIntervalClick()
{
    if (const std::optional<int> k = AskValidated(QStringLiteral("Введите множитель: "), lbeInterval->text(),
                                                  ParsePositive, eRejectedText::AskAgain))
        lbeInterval->setText(QString::number(*k));
}

void TfmR077::EnableSettings(bool Enabled)
{
    // Disabling the buttons is enough, as the edits themselves are read-only.
    for (QToolButton* button : {sbEditPeriod, sbCount, sbInterval})
        button->setEnabled(Enabled);
}

void TfmR077::OnStart()
{
    TfmBinMeasureMDI::OnStart();
    EnableSettings(false);
    FCharts->RunStarted(Period(), 6.0 * Period());
    FPulseCount = 0;
    // A flag left set would make AddValues drop every block of the new run.
    FStopRequested = false;
}

void TfmR077::OnStop()
{
    TfmBinMeasureMDI::OnStop();
    FCharts->RunStopped();
    EnableSettings(true);
    // Histograms built before the stop must not stand beside those of the finished run. The
    // pointer is null once Cleanup has deleted the dialog.
    if (FDistributionForm)
        FDistributionForm->ClearHistograms();
    // Also cancels a queued stop that has not run yet, since its handler tests this flag first.
    FStopRequested = false;
}

void TfmR077::AddValues(std::vector<double>& Values, int Channel, int)
{
    // Once the stop is asked for, blocks that still arrive before it belong to no period.
    if (Channel != 0 || Values.empty() || FStopRequested)
        return;
    const int period = Period();
    // Turns FFreq from microseconds into seconds, the unit of the period: 1000 gives a step of
    // 0.001.
    const double step = FFreq * 0.001 * 0.001;
    for (double v : Values) {
        tStepSeries::tEdge edge;
        // AddSample must see every value, so it stands first in the condition; edge is read only
        // when it reports one. Falling edges add nothing, so a long pulse counts once.
        if (FCharts->AddSample(v, step, edge) && edge.Rising) {
            ++FPulseCount;
            stbData->showMessage(QStringLiteral("Импульсов за период :") + QString::number(FPulseCount));
        }
        // Comes after the edge is counted, so a pulse rising on the sample that closes a period
        // belongs to that period. The count restarts only when a period was closed.
        if (FCharts->CloseInterval(period, period, FPulseCount))
            FPulseCount = 0;
    }
    // No period is complete yet, so there is no count to follow or to compare with N.
    if (Line1->count() == 0)
        return;
    FCharts->FollowLastCount();
    // At least N: a block may close two periods at once and step over N itself.
    if (Line1->count() < Count())
        return;
    RequestStop();
    const int n = Line0->count();
    if (n > 0) {
        // Leaves the signal plot on the last full period: with the last point at 4000 s and a
        // period of 10 s it shows 3990 to 4000.
        const double t = Line0->x(n - 1);
        Plot0->bottomAxis().setMinMax(t - period, t);
    }
}

void TfmR077::RequestStop()
{
    // The main window's stop ends every window's run; made from inside the data timer's tick it
    // would stop the windows while the tick still hands blocks to them. It runs after the tick.
    FStopRequested = true;
    // With this window as the context object, Qt drops the queued call if the window is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is tested again here because the run may have been stopped, or a new one
            // started, since the call was queued; a late call must not end that new run.
            Guard([this] {
                if (FStopRequested && MainServices())
                    MainServices()->ExecuteMeasureStop();
            });
        },
        Qt::QueuedConnection);
}

void TfmR077::ExportData(QStringList& Lines)
{
    Lines << QStringLiteral("Номер\t") + Line1->yAxis().caption();
    const int k = Interval();
    // Integer division leaves out an incomplete last group: 403 counts with a multiplier of 4 give
    // 100 groups, and the last 3 counts are not exported. With fewer counts than the multiplier
    // only the heading line remains.
    const int groups = Line1->count() / k;
    for (int g = 0; g < groups; ++g) {
        double sum = 0;
        for (int i = g * k; i < (g + 1) * k; ++i)
            sum += Line1->y(i);
        // Groups are numbered from 1. The tab matters, as CountDistribution splits the line there
        // and reads the sum after it.
        Lines << QString::number(g + 1) + QLatin1Char('\t') + FormatFloat(FFormatY, sum);
    }
}

void TfmR077::SetXRange(double, double) {}

void TfmR077::acToolsTableExecute(QObject*)
{
    QStringList lines;
    ExportData(lines);
    if (lines.isEmpty()) {
        Prompts().Information(LoadStr(5004));
        return;
    }
    std::unique_ptr<TfmTable> fm = TfmTable::Create(lines, this);
    // The footers have to be described before CalcFooters can fill them from the table's rows.
    TfmTable::SetupFooters(*fm->Grid(), kTableFooters);
    TfmTable::CalcFooters(*fm->Grid(), fm->mteData());
    fm->setWindowTitle(QStringLiteral("R077 - Таблица"));
    Prompts().ExecDialog(*fm);
}

void TfmR077::acToolsProcessExecute(QObject*)
{
    if (!FDistributionForm)
        return;
    QStringList lines;
    ExportData(lines);
    // The multiplier goes on the histogram about to be filled, and before the build, because
    // BuildDistribution scales the axes by the tags and then moves on to the other histogram.
    FDistributionForm->CurrentHistogram()->setTag(Interval());
    FDistributionForm->BuildDistribution(lines);
    Prompts().ExecDialog(*FDistributionForm);
}

void TfmR077::Cleanup()
{
    // Deleting through the QPointer nulls it, so a later OnStop or process command skips the
    // dialog.
    delete FDistributionForm.data();
    TfmBinMeasureMDI::Cleanup();
}
