#pragma once
#include <QString>
#include <QStringList>

class QListWidget;
class QWidget;

// The check lists of the set-up dialogs: one check box per item, ticked or not.

// A list named `name` with one unticked item per text.
QListWidget* MakeCheckList(QWidget* parent, const QString& name, const QStringList& items);
// Whether item `index` is ticked; false for an index outside the list.
bool IsTicked(const QListWidget& list, int index);
// Ticks or unticks item `index`; an index outside the list changes nothing.
void SetTicked(QListWidget& list, int index, bool ticked);
// Makes the list as tall as its items and wide enough for the longest text.
void FitCheckListToItems(QListWidget& list);
