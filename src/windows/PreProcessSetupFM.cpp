#include "windows/PreProcessSetupFM.h"
#include "platform/DialogButtons.h"

#include <QApplication>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

Q_DECLARE_METATYPE(QPointer<QObject>)

TfmPreProcessSetup::TfmPreProcessSetup(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmPreProcessSetup"));
    setWindowTitle(QStringLiteral("Настройка"));
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint);

    pnData = new QFrame(this);
    pnData->setObjectName(QStringLiteral("pnData"));
    // Lowered outside, raised inside: an etched frame.
    pnData->setFrameStyle(QFrame::Box | QFrame::Sunken);
    lbX = new QLabel(QStringLiteral("&Абсцисса : "), pnData);
    lbX->setObjectName(QStringLiteral("lbX"));
    cbX = new QComboBox(pnData);
    cbX->setObjectName(QStringLiteral("cbX"));
    cbX->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lbX->setBuddy(cbX);
    auto* row = new QHBoxLayout(pnData);
    row->addWidget(lbX);
    row->addWidget(cbX, 1);

    QHBoxLayout* buttons = OkCancelRow(this, bbOK, bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnData);
    layout->addLayout(buttons);
    FitSize();
    // Items come from the callers, through AddItem or cbX itself.
    connect(cbX->model(), &QAbstractItemModel::rowsInserted, this, [this] { FitSize(); });
}

void TfmPreProcessSetup::FitSize()
{
    // A fixed 273 x 99 client area, wider only where an item's text needs the room. The panel's
    // measure is taken afresh: the layouts keep the one from before the item came.
    pnData->updateGeometry();
    setFixedSize(layout()->totalSizeHint().expandedTo(QSize(273, 99)));
}

void TfmPreProcessSetup::AddItem(const QString& text, QObject* object)
{
    // The item keeps a guarded pointer: a chart whose window closes while the dialog is open
    // reads back as none.
    cbX->addItem(text, QVariant::fromValue(QPointer<QObject>(object)));
}

QObject* TfmPreProcessSetup::ItemObject(int index) const
{
    if (index < 0 || index >= cbX->count())
        return nullptr;
    return cbX->itemData(index).value<QPointer<QObject>>().data();
}
