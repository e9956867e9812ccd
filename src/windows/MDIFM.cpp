#include "windows/MDIFM.h"
#include "platform/BandLayout.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/ReadoutLabel.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "services/LogFile.h"
#include "windows/MainServices.h"
#include "windows/ProcessColumns.h"
#include "windows/ProcessWindow.h"
#include "windows/WindowMessages.h"
#include <QCloseEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <qcustomplot.h>

namespace {
tTeardownFailures* gTeardownFailures = nullptr;

// Four windows tiled on one screen leave each less than this of height: the window then takes its
// compact form, so its charts keep a plot area that can be read.
constexpr int kCompactBelowHeight = 320;
// The tool bands' compact form: no handle, no frame, the buttons close together, smaller icons.
const char* const kCompactBands = "QToolBar { spacing: 0px; padding: 0px; border: none; }"
                                  "QToolButton { padding: 0px 2px; }";
constexpr int kCompactIcon = 16;
constexpr int kCompactText = 10;
// Where a band keeps its icon size and whether it could be dragged while the window is low.
const char* const kDesignedIconSize = "veltranaDesignedIconSize";
const char* const kDesignedMovable = "veltranaDesignedMovable";

// Where a splitter of charts keeps the sizes its charts had one above the other while they stand
// side by side, so that they come back as the user left them.
const char* const kUprightSizes = "veltranaUprightSizes";

// The charts shown in a splitter, in order.
QList<chart::Plot*> ShownCharts(const QSplitter& splitter)
{
    QList<chart::Plot*> plots;
    for (int i = 0; i < splitter.count(); ++i)
        if (auto* plot = qobject_cast<chart::Plot*>(splitter.widget(i)); plot && !plot->isHidden())
            plots << plot;
    return plots;
}

// Upright, no chart of the stack is left without a readable plot area while the stack's height
// could give each one: the low ones get what they lack from the others, down to what these need.
// The sizes of the splitter's widgets one above the other, so lifted.
QList<int> ReadableUprightSizes(const QSplitter& splitter, QList<int> sizes)
{
    QList<int> least(sizes.size(), 0);
    int lacking = 0;
    int spare = 0;
    for (int i = 0; i < splitter.count() && i < sizes.size(); ++i) {
        auto* plot = qobject_cast<chart::Plot*>(splitter.widget(i));
        if (!plot || plot->isHidden())
            continue;
        least[i] = plot->readableHeight();
        lacking += std::max(0, least[i] - sizes[i]);
        spare += std::max(0, sizes[i] - least[i]);
    }
    if (lacking == 0 || spare < lacking)
        return sizes;
    // Each chart above its least gives in proportion to what it has above it.
    int taken = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        if (sizes[i] > least[i]) {
            const int give = int(qint64(sizes[i] - least[i]) * lacking / spare);
            sizes[i] -= give;
            taken += give;
        }
    }
    for (int i = 0; i < sizes.size() && taken < lacking; ++i)
        if (sizes[i] > least[i]) {
            --sizes[i];
            ++taken;
        }
    for (int i = 0; i < sizes.size(); ++i)
        sizes[i] = std::max(sizes[i], least[i]);
    return sizes;
}

void KeepStackedFieldsReadable(QSplitter& splitter)
{
    const QList<int> sizes = splitter.sizes();
    const QList<int> lifted = ReadableUprightSizes(splitter, sizes);
    if (lifted != sizes)
        splitter.setSizes(lifted);
}

// How the charts of a splitter read one above the other at its height: in the shares of the height
// they had upright (the splitter keeps those as it changes height), lifted as above.
chart::Plot::tReadability UprightReadability(const QSplitter& splitter)
{
    QList<int> shares = splitter.orientation() == Qt::Vertical ? splitter.sizes()
                                                                : splitter.property(kUprightSizes).value<QList<int>>();
    // Sizes kept while the window had no room (a chart at none) say nothing of its shares: even ones.
    const auto shown = [&](int i) { return !splitter.widget(i)->isHidden(); };
    bool even = shares.size() != splitter.count();
    for (int i = 0; i < splitter.count() && !even; ++i)
        even = shown(i) && shares[i] <= 0;
    if (even)
        shares = QList<int>(splitter.count(), 1);
    qint64 total = 0;
    for (int i = 0; i < splitter.count(); ++i)
        if (shown(i))
            total += shares[i];
    int room = splitter.height();
    for (int i = 1; i < splitter.count(); ++i)
        if (shown(i))
            room -= splitter.handleWidth();
    QList<int> sizes(splitter.count(), 0);
    for (int i = 0; i < splitter.count(); ++i)
        if (shown(i) && total > 0)
            sizes[i] = int(room * qint64(shares[i]) / total);
    sizes = ReadableUprightSizes(splitter, sizes);
    chart::Plot::tReadability r;
    for (int i = 0; i < splitter.count(); ++i)
        if (auto* plot = qobject_cast<chart::Plot*>(splitter.widget(i)); plot && !plot->isHidden())
            r += plot->readabilityAt(QSize(splitter.width(), sizes[i]));
    return r;
}

// How they read side by side, sharing the width evenly, each the splitter's height.
chart::Plot::tReadability SideBySideReadability(const QSplitter& splitter, const QList<chart::Plot*>& plots)
{
    const int n = int(plots.size());
    const QSize each((splitter.width() - splitter.handleWidth() * (n - 1)) / n, splitter.height());
    chart::Plot::tReadability r;
    for (chart::Plot* plot : plots)
        r += plot->readabilityAt(each);
    return r;
}

// A splitter holding charts one above the other, as built: side by side only where upright leaves
// a chart cramped (or the window is low) and side by side they read better; upright again with the
// sizes they had.
void ArrangeChartStack(QSplitter& splitter, bool compact)
{
    const QList<chart::Plot*> plots = ShownCharts(splitter);
    if (plots.size() < 2)
        return;
    const chart::Plot::tReadability arrangements[] = {UprightReadability(splitter), SideBySideReadability(splitter, plots)};
    const Qt::Orientation wanted = chart::Plot::mostReadable(arrangements, compact) == 1 ? Qt::Horizontal : Qt::Vertical;
    if (splitter.orientation() == wanted)
        return;
    if (wanted == Qt::Horizontal) {
        splitter.setProperty(kUprightSizes, QVariant::fromValue(splitter.sizes()));
        splitter.setOrientation(wanted);
        // Side by side the charts share the width evenly.
        splitter.setSizes(QList<int>(splitter.count(), splitter.width() / std::max(1, int(plots.size()))));
        return;
    }
    splitter.setOrientation(wanted);
    // Upright again: the heights they had before, whatever the width did to them meanwhile.
    const QList<int> upright = splitter.property(kUprightSizes).value<QList<int>>();
    if (upright.size() == splitter.count())
        splitter.setSizes(upright);
}

// Turns a splitter of charts as its height asks. Upright, the window then sizes its charts by its
// own rule (`relayout`) for the height the splitter has now (a window sizes them on its own resize,
// before the splitter has its new height, and what the splitter then makes of those sizes depends
// on the sizes the window had before), and no chart is left without a readable plot area.
void ArrangeSplitter(QSplitter& splitter, bool compact, const std::function<void()>& relayout)
{
    Guard([&] { ArrangeChartStack(splitter, compact); });
    if (splitter.orientation() != Qt::Vertical)
        return;
    Guard(relayout);
    Guard([&] { KeepStackedFieldsReadable(splitter); });
}

// The client area. It asks for the height of a window that is not low: the MDI area gives a new
// window the size its form asks for before the window gets its designed size, and a window
// opened at the few pixels its charts ask for would take its compact form on the way.
// A window too low for its control bar and what its charts need gives the charts what the bar
// leaves: the bar never stands over them.
class tClientPanel : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return QWidget::sizeHint().expandedTo(QSize(0, kCompactBelowHeight)); }
    QSize minimumSizeHint() const override { return QSize(QWidget::minimumSizeHint().width(), 0); }
    // The height the charts and controls of the client area need.
    int neededHeight() const { return QWidget::minimumSizeHint().height(); }
};

// Where a window keeps the size at which its designed form did not fit, while it is compact.
const char* const kDesignedFormNeeds = "veltranaDesignedFormNeeds";

// Whether the window's designed form fits its size: a narrow window's bands take so many rows that
// the charts below them would be left less than they need even where the window is not low. A
// compact window is measured at the size where the designed form last did not fit: it takes its
// designed form again once it is higher than that or wider.
bool DesignedFormFits(QWidget& form, QWidget& bar, QVBoxLayout& layout, bool compact)
{
    const QVariant needs = form.property(kDesignedFormNeeds);
    if (compact) {
        if (!needs.isValid())
            return true;
        const QSize at = needs.toSize();
        if (form.height() < at.height() && form.width() <= at.width())
            return false;
        form.setProperty(kDesignedFormNeeds, QVariant());
        return true;
    }
    // The bar's own minimum is the height its rows took when it was last laid out, which sees
    // the bands as they are now.
    int needed = bar.isVisibleTo(&form) ? std::max(bar.heightForWidth(form.width()), bar.minimumHeight()) : 0;
    for (int i = 0; i < layout.count(); ++i)
        if (QLayoutItem* item = layout.itemAt(i); item->widget() != &bar && !item->isEmpty()) {
            const auto* client = dynamic_cast<const tClientPanel*>(item->widget());
            needed += client ? client->neededHeight() : item->minimumSize().height();
        }
    if (needed <= form.height())
        return true;
    form.setProperty(kDesignedFormNeeds, QSize(form.width(), needed));
    return false;
}

// After the window laid itself out: no upright chart stack of it is left without a readable plot
// area (its rule for the stack may not see the room below it).
void KeepChartStacksReadable(QWidget& form)
{
    for (QSplitter* splitter : form.findChildren<QSplitter*>())
        if (splitter->orientation() == Qt::Vertical)
            Guard([splitter] { KeepStackedFieldsReadable(*splitter); });
}

// A tool band's compact form, or the one it was built with.
void CompactBand(QToolBar& band, bool compact)
{
    if (compact) {
        // What the band was built with, for its way back.
        band.setProperty(kDesignedIconSize, band.iconSize());
        band.setProperty(kDesignedMovable, band.isMovable());
        // A band cannot be dragged off the bar: its handle only takes room.
        band.setMovable(false);
        band.setIconSize(QSize(kCompactIcon, kCompactIcon));
        return;
    }
    const QVariant movable = band.property(kDesignedMovable);
    if (!movable.isValid())
        return; // added while the window was low: built as it is
    band.setMovable(movable.toBool());
    band.setIconSize(band.property(kDesignedIconSize).toSize());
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

    auto* client = new tClientPanel(this);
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
    const auto takeForm = [this](bool compact) {
        FCompact = compact;
        if (compact) {
            // A slightly smaller text keeps more bands in a row (set before the style sheet,
            // which fixes the fonts of the bar's buttons as it finds them).
            QFont smaller = font();
            smaller.setPixelSize(std::min(kCompactText, QFontInfo(font()).pixelSize()));
            cbMDI->setFont(smaller);
            cbMDI->setStyleSheet(QString::fromLatin1(kCompactBands));
        } else {
            cbMDI->setStyleSheet(QString());
            // The window's font again, inherited as before. (A bar whose style sheet is taken away
            // would otherwise get the application's font instead of the window's.)
            cbMDI->setFont(QFont());
        }
        for (QToolBar* band : cbMDI->findChildren<QToolBar*>())
            CompactBand(*band, compact);
        for (chart::Plot* plot : findChildren<chart::Plot*>())
            plot->setCompact(compact);
        FormCompact(compact);
    };
    const bool compact = height() < kCompactBelowHeight || !DesignedFormFits(*this, *cbMDI, *FFormLayout, FCompact);
    if (compact != FCompact)
        takeForm(compact);
    // The designed form just taken back is measured as it is now.
    if (!FCompact && !DesignedFormFits(*this, *cbMDI, *FFormLayout, false))
        takeForm(true);
    // A read-out of many lines goes into columns no higher than a tool row.
    const int rows = std::max(1, tbMDI->sizeHint().height() / std::max(1, fontMetrics().lineSpacing()));
    for (tReadoutLabel* label : cbMDI->findChildren<tReadoutLabel*>()) {
        // A read-out designed large is no larger than the window's own text then.
        label->setLargestText(FCompact ? QFontInfo(cbMDI->font()).pixelSize() : 0);
        label->setMaxRows(FCompact ? rows : 0);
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
    KeepChartStacksReadable(*this);
    // Each splitter is looked at as it gets its own size (once: installing again changes nothing).
    for (QSplitter* splitter : findChildren<QSplitter*>()) {
        splitter->installEventFilter(this);
        ArrangeSplitter(*splitter, FCompact, [this] { FormResize(); });
    }
}

bool TfmMDI::eventFilter(QObject* watched, QEvent* event)
{
    // A control bar that changed its height changes the client area: the designed form may no
    // longer fit, and the window is laid out again.
    if (watched == cbMDI && event->type() == QEvent::Resize) {
        Guard([this] { ArrangeForHeight(); });
        Guard([this] { FormResize(); });
        KeepChartStacksReadable(*this);
    }
    if (auto* splitter = qobject_cast<QSplitter*>(watched); splitter && event->type() == QEvent::Resize)
        ArrangeSplitter(*splitter, FCompact, [this] { FormResize(); });
    return QWidget::eventFilter(watched, event);
}
