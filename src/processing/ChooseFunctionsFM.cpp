/*
 * Offers the built-in functions as a check list and carries the ticks to and from a list of keys.
 * Functions are stored by their text, not their position, so a changed order of the list does not
 * shift the choice.
 */
#include "processing/ChooseFunctionsFM.h"

#include "platform/DialogButtons.h"
#include "processing/CheckList.h"
#include "processing/ProcessTables.h"
#include "processing/ProcessTemplate.h"
#include "services/Settings.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfmChooseFunctions::TfmChooseFunctions(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmChooseFunctions"));
    setWindowTitle(QStringLiteral("Выбор функций"));
    // The own-function entry takes item 0; loading and saving both start at 1 and so pass it over.
    chFuncView = MakeCheckList(this, QStringLiteral("chFuncView"),
                               QStringList{QStringLiteral("<Собственная>")} + EditorBuiltInFunctionTexts());
    FitCheckListToItems(*chFuncView);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chFuncView);
    layout->addLayout(OkCancelRow(this, bbOk, bbCancel));
    bbOk->setObjectName(QStringLiteral("bbOk"));
}

// Only adds ticks: those already set stay, and a stored name that matches no item is ignored.
void TfmChooseFunctions::LoadFunctions(const QStringList& keys)
{
    const QString countKey = QStringLiteral("FunctionCount");
    const int count = CappedCount(ReadInt(keys, countKey, 0), kMaxTemplateCount, countKey);
    for (int k = 0; k < count; ++k) {
        const QString name = ListValue(keys, QStringLiteral("Function%1").arg(k));
        for (int i = 1; i < chFuncView->count(); ++i)
            if (chFuncView->item(i)->text() == name)
                SetTicked(*chFuncView, i, true);
    }
}

// Numbers run without gaps: ticked items 2 and 5 become Function0 and Function1, with a count of
// 2.
void TfmChooseFunctions::SaveFunctions(QStringList& keys) const
{
    int k = 0;
    for (int i = 1; i < chFuncView->count(); ++i)
        if (IsTicked(*chFuncView, i))
            SetListValue(keys, QStringLiteral("Function%1").arg(k++), chFuncView->item(i)->text());
    SetListValue(keys, QStringLiteral("FunctionCount"), QString::number(k));
}
