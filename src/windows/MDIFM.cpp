#include "windows/MDIFM.h"
#include "platform/BandLayout.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "services/LogFile.h"
#include "windows/MainServices.h"
#include "windows/ProcessColumns.h"
#include "windows/ProcessWindow.h"
#include "windows/WindowMessages.h"
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
tTeardownFailures* gTeardownFailures = nullptr;
} // namespace

tTeardownFailures::tTeardownFailures() : FOuter(gTeardownFailures) { gTeardownFailures = this; }

tTeardownFailures::~tTeardownFailures() { gTeardownFailures = FOuter; }

tTeardownFailures* tTeardownFailures::Current() { return gTeardownFailures; }

void tTeardownFailures::Add(const QString& message)
{
    LogWrite(message);
    if (!FMessages.contains(message))
        FMessages.append(message);
}

void tTeardownFailures::ThrowGathered()
{
    if (FMessages.isEmpty())
        return;
    const QString text = FMessages.join(QStringLiteral("\r\n\r\n"));
    FMessages.clear();
    throw Exception(text);
}

TfmMDI::TfmMDI(IMainServices* mainServices, QWidget* parent) : QWidget(parent), FMain(mainServices)
{
    setObjectName(QStringLiteral("fmMDI"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);

    FFormLayout = new QVBoxLayout(this);
    FFormLayout->setContentsMargins(0, 0, 0, 0);
    FFormLayout->setSpacing(0);

    cbMDI = new QWidget(this);
    cbMDI->setObjectName(QStringLiteral("cbMDI"));
    FBandLayout = new tBandLayout(cbMDI);
    FBandLayout->setContentsMargins(1, 1, 1, 1);
    FBandLayout->setSpacing(2);
    cbMDI->installEventFilter(this);
    FFormLayout->addWidget(cbMDI);

    tbMDI = new QToolBar(cbMDI);
    tbMDI->setObjectName(QStringLiteral("tbMDI"));
    AddBand(tbMDI);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("pnClient"));
    FClientLayout = new QVBoxLayout(client);
    FClientLayout->setContentsMargins(0, 0, 0, 0);
    FFormLayout->addWidget(client, 1);
}

TfmMDI::~TfmMDI() = default;

void TfmMDI::AddBand(QWidget* band, int position)
{
    band->setParent(cbMDI);
    const int count = FBandLayout->count();
    FBandLayout->insertWidget(position < 0 || position > count ? count : position, band);
}

QToolBar* TfmMDI::AddButtonBand(const QString& name)
{
    auto* band = new QToolBar(cbMDI);
    band->setObjectName(name);
    band->setToolButtonStyle(Qt::ToolButtonTextOnly);
    AddBand(band);
    return band;
}

QToolButton* TfmMDI::AddTextButton(QToolBar& band, const char* name, const QString& caption, bool checkable)
{
    auto* button = new QToolButton(&band);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setCheckable(checkable);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    band.addWidget(button);
    return button;
}

QToolButton* TfmMDI::PutFirstInToolBar(QAction* action, const QString& buttonName)
{
    const QList<QAction*> bar = tbMDI->actions();
    tbMDI->insertAction(bar.isEmpty() ? nullptr : bar.first(), action);
    auto* button = qobject_cast<QToolButton*>(tbMDI->widgetForAction(action));
    if (button)
        button->setObjectName(buttonName);
    return button;
}

QRect TfmMDI::FrameGeometry() const
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub->geometry();
    return geometry();
}

void TfmMDI::Cleanup() {}

void TfmMDI::GetFields(QList<tField*>& Fields, const QString& Name, int)
{
    IProcessWindow* process = FMain ? FMain->ProcessWindow() : nullptr;
    if (process)
        FieldsStartingWith(process->Table(), Name, Fields);
}

void TfmMDI::WriteFieldValue(tDataGrid& Grid, const QList<tField*>& Fields, double Value)
{
    ::WriteFieldValue(Grid, Fields, Value);
}

void TfmMDI::FormDestroy() {}

void TfmMDI::FormCloseQuery(bool& /*CanClose*/) {}

tSensorWindowClosed TfmMDI::ClosedMessage() const
{
    tSensorWindowClosed msg;
    msg.Tag = FTag;
    msg.Geometry = FrameGeometry();
    return msg;
}

void TfmMDI::FormClose()
{
    if (FPostOnClose)
        PostSensorWindowClosed(ClosedMessage());
}

void TfmMDI::FormShow()
{
    FormResize();
}

void TfmMDI::FormResize() {}

void TfmMDI::Teardown()
{
    if (FTornDown)
        return;
    FTornDown = true;
    // Each step runs whatever the one before it did: settings that cannot be saved must not keep
    // the window's dialogs and timers alive.
    Guard([this] {
        tTeardownFailures* gathering = tTeardownFailures::Current();
        if (!gathering) {
            FormDestroy();
            return;
        }
        try {
            FormDestroy();
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            gathering->Add(e.Message());
        }
    });
    Guard([this] { Cleanup(); });
    // The window is gone for the user at once: arranging the others leaves it no room.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->hide();
        sub->deleteLater();
    }
    deleteLater();
}

void TfmMDI::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    Guard([&] { FormCloseQuery(canClose); });
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    if (FTornDown)
        return;
    Guard([this] { FormClose(); });
    Teardown();
}

void TfmMDI::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Guard([this] { FormShow(); });
}

void TfmMDI::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Guard([this] { FormResize(); });
}

bool TfmMDI::eventFilter(QObject* watched, QEvent* event)
{
    // A control bar that changed its height changes the client area: lay the window out again.
    if (watched == cbMDI && event->type() == QEvent::Resize)
        Guard([this] { FormResize(); });
    return QWidget::eventFilter(watched, event);
}
