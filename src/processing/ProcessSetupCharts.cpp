// The chart page of the processing set-up editor: its pages, their key lists and the chart
// commands.
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "processing/AxisSetupFM.h"
#include "processing/ChartSetupFM.h"
#include "processing/CheckList.h"
#include "processing/ChooseFunctionsFM.h"
#include "processing/ProcessSetupFM.h"
#include "processing/ProcessTemplate.h"
#include "processing/StepSpinBox.h"
#include "processing/ToolBar.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/Settings.h"
#include "services/UiPrompts.h"
#include "windows/CloneComponent.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Builds the names that tie a page to its parts: Named("Plot", 2) gives "Plot2". Pages, tool bars
// and plots are later found by these names, so creation and lookup must use the same prefix.
QString Named(const char* prefix, int index) { return QLatin1String(prefix) + QString::number(index); }

// Indexes count from 0 and captions from 1, so index 0 reads "График 1".
QString ChartCaption(int index) { return QStringLiteral("График %1").arg(index + 1); }

// The key lists hold two spellings of a switch: the axis keys take these words, the chart
// parameters take Digit. They are not interchangeable, since acChart0ParamsExecute compares with
// "1" and would read "true" as off.
QString Word(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

QString Digit(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// An axis as the chart keys of one letter ("X" bottom, "Y" left) describe it.
void ApplyAxisKeys(chart::Axis& axis, const QStringList& keys, const QString& letter)
{
    axis.setCaption(ListValue(keys, letter + QLatin1String("_Caption")));
    // The limits come before the automatic switches because setting them turns those off. The
    // fallbacks 0 and 10 match the range MakeChartPage gives a new plot.
    axis.setMinMax(ReadReal(keys, letter + QLatin1String("_Min"), 0), ReadReal(keys, letter + QLatin1String("_Max"), 10));
    axis.setAutoMin(ReadFlag(keys, letter + QLatin1String("_AutoMin")));
    axis.setAutoMax(ReadFlag(keys, letter + QLatin1String("_AutoMax")));
}

void CopyAxis(const chart::Axis& source, chart::Axis& target)
{
    target.setCaption(source.caption());
    target.setLabelFormat(source.labelFormat());
    target.setTickCount(source.tickCount());
    target.setVisible(source.visible());
    // Same order as in ApplyAxisKeys: copied after the switches, the limits would leave the target
    // with its automatic ends off.
    target.setMinMax(source.min(), source.max());
    target.setAutoMin(source.autoMin());
    target.setAutoMax(source.autoMax());
}

} // namespace

// Builds one page with its tool bar and plot and inserts it at its index. The parts are children
// of the page, so deleting the page deletes them, and the names made from the index let ChartPlot
// and RemoveLastChartPage find them again.
QWidget* TfmProcessSetup::MakeChartPage(int index)
{
    auto* page = new QWidget(pcChart);
    page->setObjectName(Named("tsChart", index));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Every page's buttons run the same four commands, which work on the active page.
    QWidget* bar = NewToolBar(page, Named("tbChart", index));
    AddToolButton(bar, QStringLiteral("tbChart%1X").arg(index), acChart0X);
    AddToolButton(bar, QStringLiteral("tbChart%1Y").arg(index), acChart0Y);
    AddToolSeparator(bar, QStringLiteral("tbChart%1Separator").arg(index));
    AddToolButton(bar, QStringLiteral("tbChart%1Func").arg(index), acChart0Func);
    AddToolButton(bar, QStringLiteral("tbChart%1Params").arg(index), acChart0Params);
    // The stretch takes the spare width and keeps the buttons together at the left. The cast
    // relies on NewToolBar giving the bar a horizontal box layout.
    static_cast<QHBoxLayout*>(bar->layout())->addStretch(1);
    layout->addWidget(bar);
    auto* plot = new chart::Plot(page);
    plot->setObjectName(Named("Plot", index));
    plot->leftAxis().setCaption(QStringLiteral("Y"));
    plot->bottomAxis().setCaption(QStringLiteral("X"));
    for (chart::Axis* axis : {&plot->leftAxis(), &plot->bottomAxis()})
        axis->setMinMax(0, 10);
    plot->topAxis().setVisible(false);
    plot->rightAxis().setVisible(false);
    // With stretch 1 against the bar's 0, the plot takes the height that is left over.
    layout->addWidget(plot, 1);
    pcChart->insertTab(index, page, ChartCaption(index));
    return page;
}

// Checks that the two classes match and then copies the settings of the four axes if both controls
// are plots. For pages and tool bars nothing is copied beyond the check, as their contents come
// from MakeChartPage.
void TfmProcessSetup::CloneControl(QWidget& source, QWidget& target)
{
    CheckCloneClasses(source, target);
    auto* from = qobject_cast<chart::Plot*>(&source);
    auto* to = qobject_cast<chart::Plot*>(&target);
    if (from && to) {
        for (chart::AxisId id : {chart::AxisId::Left, chart::AxisId::Bottom, chart::AxisId::Right, chart::AxisId::Top})
            CopyAxis(from->axis(id), to->axis(id));
        to->replot();
    }
}

chart::Plot* TfmProcessSetup::ChartPlot(int index) const
{
    // Null when there is no such plot. An index of -1 simply looks for "Plot-1" and finds nothing.
    return qobject_cast<chart::Plot*>(FindComponentByName(Named("Plot", index)));
}

// Gives -1 when the tab widget has no page, so the commands test the range before they index
// FChartKeys.
int TfmProcessSetup::ActiveChart() const { return pcChart->currentIndex(); }

// Expects p to be the present number of charts: the page goes in at p and the key list is
// appended, so the two get the same index only then.
void TfmProcessSetup::AddChartPage(int p)
{
    QWidget* page = MakeChartPage(p);
    CloneControl(*tsChart0, *page);
    CloneControl(*tbChart0, *page->findChild<QWidget*>(Named("tbChart", p)));
    CloneControl(*Plot0, *ChartPlot(p));
    // A new chart starts with its name as the sole key. The other keys arrive when one of the
    // dialogs is accepted.
    FChartKeys.push_back({QStringLiteral("Name=") + ChartCaption(p)});
    pcChart->setCurrentWidget(page);
}

void TfmProcessSetup::RemoveLastChartPage()
{
    const int last = ChartCount() - 1;
    // The first page stays, because AddChartPage uses its page, tool bar and plot as the models
    // for new ones.
    if (last < 1)
        return;
    // Moves to the first page beforehand, so that the page being deleted is not the active one.
    pcChart->setCurrentIndex(0);
    // The page takes its tool bar and plot with it.
    delete FindComponentByName(Named("tsChart", last));
    // Must go together with the page: a list left behind would be taken over by the next page
    // added.
    FChartKeys.pop_back();
}

void TfmProcessSetup::udChartCountChangingEx(int from, int to)
{
    if (to > from) {
        // One page is added per change, however far apart the two numbers are.
        AddChartPage(ChartCount());
        return;
    }
    // The last page goes with the last key list, also when a template brought more pages than
    // the spinner shows, so that page i keeps list i.
    RemoveLastChartPage();
    // The spinner can show no more than its maximum. With 12 pages and a maximum of 10, a step
    // down leaves 11 pages and the spinner stays at 10.
    udChartCount->SetPosition(std::min(ChartCount(), udChartCount->maximum()));
}

// Carries a key list over to the tab caption and both axes of its page. The list, the tab and the
// plot must exist for this index, since none of them is tested here.
void TfmProcessSetup::ApplyChartKeys(int index)
{
    const QStringList& keys = FChartKeys[size_t(index)];
    pcChart->setTabText(index, ListValue(keys, QStringLiteral("Name")));
    chart::Plot* plot = ChartPlot(index);
    ApplyAxisKeys(plot->bottomAxis(), keys, QStringLiteral("X"));
    ApplyAxisKeys(plot->leftAxis(), keys, QStringLiteral("Y"));
    plot->replot();
}

void TfmProcessSetup::acChartAxisExecute(bool x)
{
    const int index = ActiveChart();
    chart::Plot* plot = ChartPlot(index);
    if (!plot || index < 0 || index >= ChartCount())
        return;
    chart::Axis& axis = x ? plot->bottomAxis() : plot->leftAxis();
    // The underscore is part of the prefix here, while ApplyAxisKeys adds it itself; both arrive
    // at the same keys, such as "X_Min".
    const QString letter = x ? QStringLiteral("X_") : QStringLiteral("Y_");
    TfmAxisSetup dialog(this);
    dialog.lbeCaption->setText(axis.caption());
    dialog.chAutoMin->setChecked(axis.autoMin());
    dialog.chAutoMax->setChecked(axis.autoMax());
    dialog.lbeMin->setText(FormatFloat(QStringLiteral("0.000"), axis.min()));
    dialog.lbeMax->setText(FormatFloat(QStringLiteral("0.000"), axis.max()));
    if (Prompts().ExecDialog(dialog) != QDialog::Accepted)
        return;
    axis.setCaption(dialog.lbeCaption->text());
    axis.setAutoMin(dialog.chAutoMin->isChecked());
    axis.setAutoMax(dialog.chAutoMax->isChecked());
    plot->replot();
    // A limit that is not a number stops here: the keys keep what they had.
    const double low = StrToFloatEx(dialog.lbeMin->text());
    const double high = StrToFloatEx(dialog.lbeMax->text());
    // Setting the limits switches the automatic ends off: the switches go on again after them.
    axis.setMinMax(low, high);
    axis.setAutoMin(dialog.chAutoMin->isChecked());
    axis.setAutoMax(dialog.chAutoMax->isChecked());
    QStringList& keys = FChartKeys[size_t(index)];
    // The keys store the limits as typed, not as converted numbers.
    SetListValue(keys, letter + QLatin1String("Min"), dialog.lbeMin->text());
    SetListValue(keys, letter + QLatin1String("Max"), dialog.lbeMax->text());
    SetListValue(keys, letter + QLatin1String("Caption"), dialog.lbeCaption->text());
    SetListValue(keys, letter + QLatin1String("AutoMin"), Word(dialog.chAutoMin->isChecked()));
    SetListValue(keys, letter + QLatin1String("AutoMax"), Word(dialog.chAutoMax->isChecked()));
    plot->replot();
}

void TfmProcessSetup::acChart0ParamsExecute()
{
    const int index = ActiveChart();
    if (index < 0 || index >= ChartCount())
        return;
    QStringList& keys = FChartKeys[size_t(index)];
    // Two readings of a switch: "one" accepts exactly "1", "positive" accepts a number above 0. A
    // Points_Connect of 2 therefore shows as ticked, and accepting the dialog writes it back as
    // "1".
    const auto one = [&](const char* key) { return ListValue(keys, QLatin1String(key)).toUpper() == u"1"; };
    const auto positive = [&](const char* key) { return ReadInt(keys, QLatin1String(key), 0) > 0; };
    TfmChartSetup dialog(this);
    dialog.lbeCaption->setText(pcChart->tabText(index));
    dialog.lbeX->setText(ListValue(keys, QStringLiteral("Points_X")));
    dialog.lbeY->setText(ListValue(keys, QStringLiteral("Points_Y")));
    QListWidget& params = *dialog.chParams;
    SetTicked(params, TfmChartSetup::UseMarker, one("UseMarker"));
    SetTicked(params, TfmChartSetup::ShowAxis, one("ShowAxis"));
    SetTicked(params, TfmChartSetup::CalcSum, positive("CalcSum"));
    SetTicked(params, TfmChartSetup::UseInterval, one("UseInterval"));
    SetTicked(params, TfmChartSetup::PointsConnect, positive("Points_Connect"));
    if (Prompts().ExecDialog(dialog) != QDialog::Accepted)
        return;
    // The tab caption and the Name key change together, because ApplyChartKeys sets the caption
    // from that key.
    pcChart->setTabText(index, dialog.lbeCaption->text());
    SetListValue(keys, QStringLiteral("Name"), dialog.lbeCaption->text());
    SetListValue(keys, QStringLiteral("Points_X"), dialog.lbeX->text());
    SetListValue(keys, QStringLiteral("Points_Y"), dialog.lbeY->text());
    SetListValue(keys, QStringLiteral("UseMarker"), Digit(IsTicked(params, TfmChartSetup::UseMarker)));
    SetListValue(keys, QStringLiteral("ShowAxis"), Digit(IsTicked(params, TfmChartSetup::ShowAxis)));
    SetListValue(keys, QStringLiteral("CalcSum"), Digit(IsTicked(params, TfmChartSetup::CalcSum)));
    SetListValue(keys, QStringLiteral("UseInterval"), Digit(IsTicked(params, TfmChartSetup::UseInterval)));
    SetListValue(keys, QStringLiteral("Points_Connect"), Digit(IsTicked(params, TfmChartSetup::PointsConnect)));
}

void TfmProcessSetup::acChart0FuncExecute()
{
    const int index = ActiveChart();
    if (index < 0 || index >= ChartCount())
        return;
    TfmChooseFunctions dialog(this);
    // The dialog is filled from the active chart's key list and writes back to the same list on
    // acceptance; after a cancel the list stays as it was.
    dialog.LoadFunctions(FChartKeys[size_t(index)]);
    if (Prompts().ExecDialog(dialog) == QDialog::Accepted)
        dialog.SaveFunctions(FChartKeys[size_t(index)]);
}
