#include "windows/MDIFM.h"
#include "platform/BandLayout.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/ReadoutLabel.h"
#include "platform/chart/Plot.h"
#include "services/LogFile.h"
#include "windows/MainServices.h"
#include "windows/ProcessColumns.h"
#include "windows/ProcessWindow.h"
#include "windows/WindowMessages.h"
#include <QCloseEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
tTeardownFailures* gTeardownFailures = nullptr;

// Four windows tiled on one screen leave each less than this of height: the window then takes its
// compact form, so its charts keep a plot area that can be read.
constexpr int kCompactBelowHeight = 320;
// The tool bands' compact form: no handle, no frame, the buttons close together, smaller icons.
const char* const kCompactBands = "QToolBar { spacing: 0px; padding: 0px; border: none; }"
                                  "QToolButton { padding: 0px 2px; }";
constexpr int kCompactIcon = 16;
// A chart stack's chart needs this much plot area upright, or the stack stands side by side.
constexpr int kLeastStackedField = 40;

// A splitter holding charts one above the other: side by side where the charts would not each
// get a readable plot area upright.
void ArrangeChartStack(QSplitter& splitter)
{
    QList<chart::Plot*> plots;
    for (int i = 0; i < splitter.count(); ++i)
        if (auto* plot = qobject_cast<chart::Plot*>(splitter.widget(i)); plot && !plot->isHidden())
            plots << plot;
    if (plots.size() < 2)
        return;
    int needed = splitter.handleWidth() * int(plots.size() - 1);
    for (chart::Plot* plot : plots)
        needed += plot->fieldMargin() + kLeastStackedField;
    const Qt::Orientation wanted = splitter.height() < needed ? Qt::Horizontal : Qt::Vertical;
    if (splitter.orientation() == wanted)
        return;
    splitter.setOrientation(wanted);
    // Side by side the charts share the width evenly; upright they keep their designed heights.
    if (wanted == Qt::Horizontal)
        splitter.setSizes(QList<int>(splitter.count(), splitter.width() / std::max(1, int(plots.size()))));
}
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

void TfmMDI::FormCompact(bool) {}

void TfmMDI::ArrangeForHeight()
{
    const bool compact = height() < kCompactBelowHeight;
    if (compact != FCompact) {
        FCompact = compact;
        cbMDI->setStyleSheet(compact ? QString::fromLatin1(kCompactBands) : QString());
        for (QToolBar* band : cbMDI->findChildren<QToolBar*>()) {
            // A band cannot be dragged off the bar: its handle only takes room.
            band->setMovable(!compact);
            if (compact)
                band->setIconSize(QSize(kCompactIcon, kCompactIcon));
            else
                band->setIconSize(QSize());
        }
        for (chart::Plot* plot : findChildren<chart::Plot*>())
            plot->setCompact(compact);
        FormCompact(compact);
    }
    // A read-out of many lines goes into columns no higher than a tool row.
    const int rows = std::max(1, tbMDI->sizeHint().height() / std::max(1, fontMetrics().lineSpacing()));
    for (tReadoutLabel* label : cbMDI->findChildren<tReadoutLabel*>()) {
        // A read-out designed large is no larger than the window's own text then.
        label->setLargestText(compact ? QFontInfo(font()).pixelSize() : 0);
        label->setMaxRows(compact ? rows : 0);
    }
}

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
    Guard([this] { ArrangeForHeight(); });
    Guard([this] { FormResize(); });
    // Each splitter is looked at as it gets its own size (once: installing again changes nothing).
    for (QSplitter* splitter : findChildren<QSplitter*>()) {
        splitter->installEventFilter(this);
        Guard([splitter] { ArrangeChartStack(*splitter); });
    }
}

bool TfmMDI::eventFilter(QObject* watched, QEvent* event)
{
    // A control bar that changed its height changes the client area: lay the window out again.
    if (watched == cbMDI && event->type() == QEvent::Resize)
        Guard([this] { FormResize(); });
    if (auto* splitter = qobject_cast<QSplitter*>(watched); splitter && event->type() == QEvent::Resize)
        Guard([splitter] { ArrangeChartStack(*splitter); });
    return QWidget::eventFilter(watched, event);
}
