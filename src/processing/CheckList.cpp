/*
 * Makes and reads lists of checkable items, addressed by index, and sizes them from their font and
 * texts.
 */
#include "processing/CheckList.h"

#include <QFontMetrics>
#include <QListWidget>
#include <algorithm>

QListWidget* MakeCheckList(QWidget* parent, const QString& name, const QStringList& items)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    for (const QString& text : items) {
        // Passing the list as parent appends the item and hands it over to the list.
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Needed even for an unticked item: Qt draws no check box until a check state has been
        // set.
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

bool IsTicked(const QListWidget& list, int index)
{
    const QListWidgetItem* item = list.item(index);
    return item && item->checkState() == Qt::Checked;
}

void SetTicked(QListWidget& list, int index, bool ticked)
{
    if (QListWidgetItem* item = list.item(index))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void FitCheckListToItems(QListWidget& list)
{
    const QFontMetrics metrics(list.font());
    int width = 0;
    for (int i = 0; i < list.count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(list.item(i)->text()));
    const int frame = 2 * list.frameWidth();
    // Room for the check box beside each text and a line of air under the last item.
    list.setMinimumWidth(width + metrics.height() + 24 + frame);
    // One row more than there are items: five items, a text height of 16 and a frame of 2 give 22
    // * 6 + 2 = 134.
    list.setFixedHeight((metrics.height() + 6) * (list.count() + 1) + frame);
}
