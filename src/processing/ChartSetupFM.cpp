/*
 * Builds a dialog of three text fields, a check list of options and an OK/Cancel row, all made in
 * the constructor for the caller to fill and read.
 */
#include "processing/ChartSetupFM.h"

#include "platform/DialogButtons.h"
#include "processing/CheckList.h"
#include "windows/DialogControls.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfmChartSetup::TfmChartSetup(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmChartSetup"));
    setWindowTitle(QStringLiteral("Параметры графика"));
    lbeCaption = MakeEdit(this, "lbeCaption");
    lbeX = MakeEdit(this, "lbeX");
    lbeY = MakeEdit(this, "lbeY");
    lbeX->setMinimumWidth(300);
    // The order must match tParam, whose values are used as item indices: the third text is item
    // 2, CalcSum. Moving a text without its enumerator would swap options.
    chParams = MakeCheckList(this, QStringLiteral("chParams"),
                             {QStringLiteral("Использовать маркер"), QStringLiteral("Показать оси координат"),
                              QStringLiteral("Использовать интегрирование"),
                              QStringLiteral("Использовать интервал для аппроксимации"),
                              QStringLiteral("Соединять точки на графике")});
    // Has to follow the filling, since the size is worked out from the items present.
    FitCheckListToItems(*chParams);

    auto* form = new QFormLayout;
    // Puts each label above its field, so the long captions do not squeeze the fields.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    AddLabelledRow(form, QStringLiteral("Название :"), lbeCaption);
    AddLabelledRow(form, QStringLiteral("&Формула для вычисления абсциссы :"), lbeX);
    AddLabelledRow(form, QStringLiteral("&Формула для вычисления ординаты :"), lbeY);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(chParams);
    layout->addLayout(OkCancelRow(this, bbOk, bbCancel));
    // OkCancelRow sets bbOk, which is null before that call, so the name can only be given here.
    bbOk->setObjectName(QStringLiteral("bbOk"));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
