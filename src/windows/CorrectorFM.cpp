#include "windows/CorrectorFM.h"
#include "platform/ValueListEditor.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

TfmCorrector::TfmCorrector(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmCorrector"));
    setWindowTitle(QStringLiteral("Конфигуратор"));
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    vleData = new tValueListEditor(this);
    vleData->setObjectName(QStringLiteral("vleData"));
    vleData->SetTitles(QStringLiteral("Ключ"), QStringLiteral("Значение"));
    vleData->horizontalHeader()->resizeSection(0, 150);
    vleData->horizontalHeader()->resizeSection(1, 148);
    layout->addWidget(vleData, 1);

    FButtonRow = new QHBoxLayout;
    FButtonRow->addStretch(1);
    bbOK = new QPushButton(QStringLiteral("OK"), this);
    bbOK->setObjectName(QStringLiteral("bbOK"));
    bbOK->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    FButtonRow->addWidget(bbOK);
    FButtonRow->addWidget(bbCancel);
    layout->addLayout(FButtonRow);

    connect(bbOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 360);
}
