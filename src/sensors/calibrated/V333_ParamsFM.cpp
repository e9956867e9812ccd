/*
 * Lays out two identical columns of radio buttons above an OK and Cancel row. The dialog sends
 * nothing itself: the checked ids of its two groups are its whole result, and its owner sets and
 * reads them.
 */
#include "sensors/calibrated/V333_ParamsFM.h"
#include "platform/DialogButtons.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QButtonGroup* RangeGroup(QDialog* owner, QGroupBox* box, const char* name)
{
    auto* group = new QButtonGroup(owner);
    group->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < TfmV333_Params::RangeCount; ++i) {
        // Captions count from 1 and ids from 0, so "Диапазон 1" has id 0 and the id can be sent to
        // the sensor unchanged.
        auto* item = new QRadioButton(QStringLiteral("Диапазон %1").arg(i + 1), box);
        item->setObjectName(QLatin1String(name) + QString::number(i));
        group->addButton(item, i);
        layout->addWidget(item);
    }
    return group;
}

} // namespace

TfmV333_Params::TfmV333_Params(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("V333_ParamsFM"));
    setWindowTitle(QStringLiteral("Выбор диапазона"));
    // CustomizeWindowHint drops the default title bar buttons, so just the hints listed here
    // apply, and a close button is not among them.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint);
    gbCh0 = new QGroupBox(QStringLiteral(" Ток "), this);
    gbCh0->setObjectName(QStringLiteral("gbCh0"));
    gbCh1 = new QGroupBox(QStringLiteral(" Напряжение "), this);
    gbCh1->setObjectName(QStringLiteral("gbCh1"));
    rgbCh0 = RangeGroup(this, gbCh0, "rgbCh0");
    rgbCh1 = RangeGroup(this, gbCh1, "rgbCh1");

    auto* groups = new QHBoxLayout;
    groups->addWidget(gbCh0);
    groups->addWidget(gbCh1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(OkCancelRow(this, bbOk, bbCancel));
    // bbOk is null until OkCancelRow has filled it in, so the name is set afterwards.
    bbOk->setObjectName(QStringLiteral("bbOk"));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
