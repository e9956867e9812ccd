/*
 * Lays out a modal choice of three radio groups above an OK/Cancel row. Each group box owns a
 * button group whose ids are the item positions, and the static index methods find that button
 * group again through the box, so callers need only the public box pointers.
 */
#include "sensors/decimal/V957_ChooseFM.h"
#include "platform/DialogButtons.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QGroupBox* RadioGroup(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                      int columns)
{
    // The box owns its buttons, grid and button group, so all of them go when the box does. The
    // button group must stay a child of the box, because GroupOf looks for it there.
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    auto* grid = new QGridLayout(box);
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box);
        group->addButton(button, i);
        // Items fill row by row: with 2 columns, item 3 lands in row 1, column 1. Columns must not
        // be zero.
        grid->addWidget(button, i / columns, i % columns);
    }
    // An empty item list has no button 0, and the group then stays without a choice.
    if (QAbstractButton* first = group->button(0))
        first->setChecked(true);
    return box;
}

QButtonGroup* GroupOf(const QGroupBox& box)
{
    return box.findChild<QButtonGroup*>();
}

} // namespace

TfmV957_Choose::TfmV957_Choose(QWidget* Owner, const QStringList& Electrodes, int Columns) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmV957_Choose"));
    setWindowTitle(QStringLiteral("Выбор калибровки"));
    auto* layout = new QVBoxLayout(this);
    rgbChannel = RadioGroup(this, "rgbChannel", QStringLiteral("Канал"),
                            {QStringLiteral("Канал 1"), QStringLiteral("Канал 2")}, 2);
    rgbTable = RadioGroup(this, "rgbTable", QStringLiteral("Таблица"),
                          {QStringLiteral("Базовая"), QStringLiteral("Пользовательская")}, 2);
    rgbSensor = RadioGroup(this, "rgbSensor", QStringLiteral("Тип электрода"), Electrodes, Columns);
    for (QWidget* w : {rgbChannel, rgbTable, rgbSensor})
        layout->addWidget(w);
    layout->addLayout(OkCancelRow(this, bbOK, bbCancel));
}

int TfmV957_Choose::ItemIndex(const QGroupBox& Group)
{
    const QButtonGroup* group = GroupOf(Group);
    return group ? group->checkedId() : -1;
}

void TfmV957_Choose::SetItemIndex(QGroupBox& Group, int Index)
{
    // An index without a button leaves the present choice as it is; a valid one also unchecks the
    // previous button, since the group is exclusive.
    if (QButtonGroup* group = GroupOf(Group))
        if (QAbstractButton* button = group->button(Index))
            button->setChecked(true);
}
