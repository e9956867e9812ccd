/*
 * Builds named child widgets for set-up dialogs, each handed back to the caller for further
 * wiring.
 */
#include "windows/DialogControls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items, int chosen)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    // Comes after the items: an index set on a still empty list would select nothing.
    combo->setCurrentIndex(chosen);
    return combo;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QLabel* AddLabelledRow(QFormLayout* form, const QString& caption, QWidget* field)
{
    // The label becomes a sibling of the field, under the same parent.
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    form->addRow(label, field);
    return label;
}
