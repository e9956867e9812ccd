/*
 * Builds a processing window with two tables by handing a layout to the two-table base class,
 * which creates the second table's fields, actions and tool bar from it. The constructor then
 * binds the fill command, which writes multiples of a step into column "S". When the window is
 * shown, the check panel moves to the statistics page.
 */
#include "processing/ProcessExtFM.h"

#include "platform/Action.h"
#include "platform/ActionList.h"
#include "processing/IncrementFill.h"

#include <QLayout>
#include <QTabWidget>

namespace {

tSecondTableLayout ExtLayout()
{
    tSecondTableLayout layout;
    layout.Kind = tProcessKind::Ext;
    layout.Fields = {
        {QStringLiteral("_T_R757_1"), tFieldType::Float, {}, {}},
        {QStringLiteral("S"), tFieldType::Float, {}, {}},
        {QStringLiteral("N"), tFieldType::AutoInc, {}, {}},
    };
    layout.Actions = {{"acTableFillInc1", QStringLiteral("Заполнить таблицу..."),
                       QStringLiteral("Заполнить поле таблицы с постоянным инкрементом")}};
    layout.ToolBar = {"acTableFillInc1", "|", "acTableDropRecord1", "acTableClearTable1", "|tbTableSeparator0",
                      "acTableExportTable1", "acTableExportPicture1", "|tbTableSeparator1", "acTableAddStat",
                      "|tbTableSeparator2", "acTableSavePoint"};
    return layout;
}

} // namespace

TfmProcessExt::TfmProcessExt(IMainServices* mainServices, QWidget* owner)
    : TfmProcessTable2(mainServices, owner, ExtLayout())
{
    // Found by the name given in ExtLayout, so the two names must stay equal. The base constructor
    // has already run with that layout.
    acTableFillInc1 = alMain->Find(QStringLiteral("acTableFillInc1"));
    acTableFillInc1->OnExecute = [this](QObject* sender) { acTableFillInc1Execute(sender); };

    pcProcess->setTabText(pcProcess->indexOf(tsTable), QStringLiteral("Таблица 1"));
    // This separator follows the first table's fill button, which is hidden as well.
    tlbTable->findChild<QWidget*>(QStringLiteral("tbTableSeparator4"))->hide();
    acTableFillIncNew->SetVisible(false);
}

void TfmProcessExt::FormShow()
{
    TfmProcess::FormShow();
    // After the first move the parent is already tsStat, so later shows leave the panel alone.
    if (pnCheck->isHidden() || pnCheck->parentWidget() == tsStat)
        return;
    pnCheck->setParent(tsStat);
    tsStat->layout()->addWidget(pnCheck);
    // setParent hides a widget, so the panel must be shown again.
    pnCheck->show();
}

void TfmProcessExt::acTableFillInc1Execute(QObject*)
{
    const std::optional<double> step = AskIncrementStep();
    if (!step)
        return;
    FillColumn(jvmdTable1, jvmdTable1.FieldByName(QStringLiteral("S")), [step](int recNo) { return recNo * *step; });
}
