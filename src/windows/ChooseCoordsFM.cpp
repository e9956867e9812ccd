/*
 * Lets the user pick which curves of a chart are shown, through a list of check items matched to
 * the curves by position. Choose runs the whole exchange: it copies the curves' visibility into
 * the items, runs the dialog and copies the checks back only after OK.
 */
#include "windows/ChooseCoordsFM.h"
#include "platform/DialogButtons.h"
#include "platform/chart/Series.h"
#include "services/UiPrompts.h"

#include <QListWidget>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>

TfmChooseCoords::TfmChooseCoords(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmChooseCoords"));
    setWindowTitle(QStringLiteral("Выбор координат"));
    setWindowFlags((windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint)
                   & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    for (const char* text : {"X-Координата", "Y-Координата", "Z-Координата", "Сумма"}) {
        auto* item = new QListWidgetItem(QString::fromUtf8(text), List);
        // Without the selectable flag a click can only change the check mark, never highlight a
        // row.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(List);
    layout->addLayout(OkCancelRow(this, bbOk, bbCancel));
    // The button exists only after OkCancelRow has filled in the pointer.
    bbOk->setObjectName(QStringLiteral("bbOk"));
    // Fixed size: the four items and the buttons, nothing to stretch.
    List->setFixedHeight(List->sizeHintForRow(0) * List->count() + 2 * List->frameWidth() + 4);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TfmChooseCoords::Checked(int Item) const
{
    const QListWidgetItem* item = List->item(Item);
    // An index without an item counts as unchecked, so OK would hide a curve beyond the fourth;
    // Lines must follow the item order.
    return item && item->checkState() == Qt::Checked;
}

void TfmChooseCoords::SetChecked(int Item, bool Checked)
{
    if (QListWidgetItem* item = List->item(Item))
        item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

void TfmChooseCoords::Choose(QWidget& Owner, const std::vector<chart::Series*>& Lines)
{
    const QPointer<QWidget> owner(&Owner);
    const QPointer<TfmChooseCoords> dialog(new TfmChooseCoords(&Owner));
    struct tFree {
        const QPointer<TfmChooseCoords>& Dialog;
        // If the owner was destroyed while the dialog was open, it took its child along and the
        // pointer is null here, so nothing is freed twice.
        ~tFree() { delete Dialog.data(); }
    } free{dialog};
    for (size_t i = 0; i < Lines.size(); ++i)
        dialog->SetChecked(int(i), Lines[i]->shown());
    // Centred over the window that asked.
    dialog->adjustSize();
    // Needs the size set by adjustSize, because half of the dialog's own size is subtracted from
    // the owner's centre.
    dialog->move(Owner.mapToGlobal(Owner.rect().center()) - dialog->rect().center());
    // After the owner is gone the pointers in Lines are not touched, whatever the dialog's result.
    if (Prompts().ExecDialog(*dialog) != QDialog::Accepted || !owner || !dialog)
        return;
    for (size_t i = 0; i < Lines.size(); ++i)
        Lines[i]->setShown(dialog->Checked(int(i)));
}
