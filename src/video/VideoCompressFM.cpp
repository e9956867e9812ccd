/*
 * Lets the user pick a video compressor and open its settings without closing the dialog. The list
 * is filled from outside; the OK button and a double click both accept, after which
 * GetCompressorName gives the choice. The settings button hands the same name to the parent.
 */
#include "video/VideoCompressFM.h"

#include "platform/Exception.h"
#include "services/Guarded.h"

#include <QApplication>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

TfmVideoCompress::TfmVideoCompress(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmVideoCompress"));
    setWindowTitle(QStringLiteral("Параметры сжатия"));
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    lbVideoCompress = new QListWidget(this);
    lbVideoCompress->setObjectName(QStringLiteral("lbVideoCompress"));
    bbOK = new QPushButton(QStringLiteral("OK"), this);
    bbOK->setObjectName(QStringLiteral("bbOK"));
    bbOK->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    bbParams = new QPushButton(QStringLiteral("Настройки"), this);
    bbParams->setObjectName(QStringLiteral("bbParams"));
    connect(bbOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    // bbParamsClick can throw when nothing is selected, and an exception must not escape into Qt's
    // event loop, so the call is wrapped.
    connect(bbParams, &QPushButton::clicked, this, [this] { Guarded([this] { bbParamsClick(); }); });
    connect(lbVideoCompress, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    // The list spans rows 0 to 3; the stretch in row 2 pushes the settings button to the bottom.
    layout->addWidget(lbVideoCompress, 0, 0, 4, 1);
    layout->addWidget(bbOK, 0, 1);
    layout->addWidget(bbCancel, 1, 1);
    layout->setRowStretch(2, 1);
    layout->addWidget(bbParams, 3, 1);
    resize(349, 304);
}

QString TfmVideoCompress::GetCompressorName() const
{
    const int row = lbVideoCompress->currentRow();
    // A current row need not be selected, so both are checked. With no current row the message
    // gives -1.
    if (row < 0 || !lbVideoCompress->item(row) || !lbVideoCompress->item(row)->isSelected())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(row < 0 ? -1 : row));
    return lbVideoCompress->item(row)->text();
}

void TfmVideoCompress::bbParamsClick()
{
    // The name is read only for a parent with this interface, so any other parent, or none, causes
    // no exception.
    if (auto* owner = dynamic_cast<ICompressorOwner*>(parent()))
        owner->ConfigureCompressor(GetCompressorName());
}
