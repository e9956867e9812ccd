#include "sensors/decimal/N065FM.h"
#include "device/ProgressFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Guard.h"
#include "platform/chart/Plot.h"
#include "services/UiPrompts.h"
#include "windows/SensorWindowRegistry.h"

#include <QLabel>
#include <QPen>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {
const tSensorWindowRegistration registration("TfmN065", [](IMainServices* main) {
    return std::make_unique<TfmN065>(main);
});
} // namespace

// --- the set-up procedure -----------------------------------------------------------------------

tBalanceProcedure::tBalanceProcedure(TfmN065& Window) : QObject(&Window), FWindow(&Window), FTimer(new QTimer(this))
{
    FTimer->setObjectName(QStringLiteral("tmBalance"));
    FTimer->setSingleShot(true);
    FTimer->setInterval(kIntervalMs);
    connect(FTimer, &QTimer::timeout, this, GuardedSlot([this] { Tick(); }));
}

tBalanceProcedure::~tBalanceProcedure()
{
    End();
}

void tBalanceProcedure::Start()
{
    End();
    if (!FWindow)
        return;
    FRunning = true;
    FPasses = 0;
    // An error answer has shown its box already; the polls still run and end by their bound.
    FWindow->SendCommand("BALANCE", 0);
    if (!FRunning)
        return;
    FProgress = new TfmProgress(FWindow);
    FProgress->SetText(QStringLiteral("Идет настройка датчика..."));
    FProgress->SetMaximum(kPasses);
    FProgress->SetPosition(0);
    FProgress->Show();
    FTimer->start();
}

void tBalanceProcedure::Tick()
{
    if (!FRunning)
        return;
    FTimer->stop(); // a pass called before its time: the next one is a full interval away
    try {
        Pass();
    } catch (...) {
        End();
        throw;
    }
}

void tBalanceProcedure::Pass()
{
    if (!FWindow) {
        End();
        return;
    }
    FWindow->IsReady();
    // The answer's box (a failed set-up) may have let a run start or the window close meanwhile.
    if (!FRunning || !FWindow)
        return End();
    ++FPasses;
    if (FProgress)
        FProgress->StepBy(1);
    if (FWindow->Ready() == 1)
        return End();
    if (FPasses >= kPasses) {
        End();
        Prompts().Warning(QStringLiteral("Процедура настройки не завершена.\r\nДатчик не сообщил о готовности."));
        return;
    }
    FTimer->start();
}

void tBalanceProcedure::End()
{
    FRunning = false;
    FTimer->stop();
    delete FProgress.data();
}

// --- the window ---------------------------------------------------------------------------------

TfmN065::TfmN065(IMainServices* mainServices, QWidget* parent) : TfmDatSensor(mainServices, parent)
{
    // The generic value window's flags, grid and markers, in FNU without point marks.
    SetDefaults(100000, 100000, 500000, 0, 200);
    FMinX = 0;
    FMaxX = 20;
    Plot0->leftAxis().setCaption(QStringLiteral("FNU"));
    Plot0->leftAxis().setMinMax(FMinY, FMaxY);
    Plot0->bottomAxis().setCaption(QStringLiteral("t, c"));
    Plot0->bottomAxis().setMinMax(FMinX, FMaxX);
    Line0->setPointsVisible(false);
    SetMouseForm(std::make_unique<tTwoMarkerReadout>());

    alN065 = new tActionList(this, QStringLiteral("alN065"));
    acSetupSensor = alN065->Add(QStringLiteral("acSetupSensor"), QStringLiteral("Настройка"),
                                QStringLiteral("Подстроить датчик под окружающую среду"));
    acSetupSensor->OnExecute = [this](QObject*) { acSetupSensorExecute(); };
    bbSetup = new QPushButton(acSetupSensor->Caption(), cbMDI);
    bbSetup->setObjectName(QStringLiteral("bbSetup"));
    bbSetup->setToolTip(acSetupSensor->Hint());
    bbSetup->setStatusTip(acSetupSensor->Hint());
    connect(bbSetup, &QPushButton::clicked, this, GuardedSlot([this] { acSetupSensor->Execute(bbSetup); }));
    AddBand(bbSetup);
    FOwnControls.append(bbSetup);

    Balance = new tBalanceProcedure(*this);
    RegisterExact("READY=?", &TfmN065::OnGetReady);
}

TfmN065::~TfmN065() = default;

void TfmN065::FormDestroy()
{
    Balance->End();
    TfmDatSensor::FormDestroy();
}

bool TfmN065::IsReady()
{
    return AskReady();
}

void TfmN065::OnGetReady(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    Handled = true;
    const char first = Answer.isEmpty() ? '\0' : Answer.at(0);
    FReady = first == '2' || first == '3' ? 1 : 0;
    if (first == '3')
        Prompts().Warning(QStringLiteral("Процедура настройки закончилась неудачей.\r\nВнешняя засветка слишком сильна."));
}

void TfmN065::acSetupSensorExecute()
{
    Balance->Start();
}

void TfmN065::OnStart()
{
    // Its polls would reach a sensor that is measuring.
    Balance->End();
    TfmDatSensor::OnStart();
}

void TfmN065::ShowGroupStatus(double Y)
{
    // The x part reads the curve's last point: an empty curve leaves the status bar as it is.
    if (Line0->count() == 0)
        return;
    stbData->showMessage(StatusText(Y) + QLatin1Char('\t') + XCaption() + QStringLiteral(" = ")
                         + XText(Line0->x(Line0->count() - 1)));
}

void TfmN065::ExportData(QStringList& Lines)
{
    ExportAllPoints(Lines, QStringLiteral("t, с\t") + YCaption());
}

bool TfmN065::GetValue(int, double& Value)
{
    return NewestValue(Value);
}
