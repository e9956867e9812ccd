/*
 * Keeps a combo box and a list of expressions in step: Init reads both from a template section,
 * adding one entry to each per pass, and GetFunction turns the combo's current index back into an
 * expression. That shared index is the only link between caption and expression, so the two must
 * be cleared and filled together.
 */
#include "processing/LinearizationFM.h"

#include "platform/DialogButtons.h"
#include "processing/ProcessTables.h"
#include "processing/ProcessTemplate.h"
#include "services/Settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmLinearization::TfmLinearization(QWidget* owner) : QDialog(owner), cbLin(new QComboBox(this))
{
    setObjectName(QStringLiteral("fmLinearization"));
    setWindowTitle(QStringLiteral("Тип линеаризации "));
    cbLin->setObjectName(QStringLiteral("cbLin"));
    cbLin->setEditable(false);
    cbLin->setMinimumContentsLength(24);
    auto* label = new QLabel(QStringLiteral("&Линеаризация :"), this);
    label->setBuddy(cbLin);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(cbLin, 1);
    layout->addLayout(row);
    layout->addLayout(OkCancelRow(this, bbOK, bbCancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfmLinearization::Init(const QStringList& table, const QString& column)
{
    FFunctions.clear();
    FFunctionsCopy.clear();
    cbLin->clear();
    const QString countKey = column + QLatin1String("_Count");
    // Without a count key the default 0 skips the loop and the box stays empty.
    const int count = CappedCount(ReadInt(table, countKey, 0), kMaxTemplateCount, countKey);
    for (int m = 0; m < count; ++m) {
        const QString prefix = column + QStringLiteral("_%1_").arg(m);
        const QString function = ListValue(table, prefix + QLatin1String("Function"));
        FFunctions << function;
        FFunctionsCopy << function;
        cbLin->addItem(ListValue(table, prefix + QLatin1String("Caption")));
    }
    const int chosen = ReadInt(table, column + QLatin1String("_Def"), -1);
    // Qt selects the first item added to an empty combo box by itself, so -1 has to be set
    // explicitly. With 3 entries, a default of 2 selects the last and 3 selects none.
    cbLin->setCurrentIndex(chosen >= 0 && chosen < cbLin->count() ? chosen : -1);
}

QString TfmLinearization::GetFunction() const
{
    const int k = cbLin->currentIndex();
    return k >= 0 && k < FFunctions.size() ? FFunctions[k] : QString();
}
