/*
 * Shows the facts of one AVI file as a read-only list of names and values, filled once in the
 * constructor. The header values come from the info passed in, the size on disk from the file
 * system. Nothing is refreshed afterwards.
 */
#include "video/VideoFileInfoFM.h"

#include "platform/ValueListEditor.h"
#include "services/FormatDateTime.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

TfmVideoFileInfo::TfmVideoFileInfo(QWidget* owner, const tAviFileInfo& info, const QString& fileName)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fmVideoFileInfo"));
    setWindowTitle(QStringLiteral("Информация о файле "));
    setWindowIcon(QApplication::windowIcon());

    vleData = new tValueListEditor(this);
    vleData->setObjectName(QStringLiteral("vleData"));
    vleData->SetTitles(QStringLiteral("Параметр"), QStringLiteral("Значение"));
    // Without an edit trigger the cells can be selected but not opened for editing.
    vleData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vleData->setSelectionBehavior(QAbstractItemView::SelectRows);
    vleData->setShowGrid(true);
    vleData->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    vleData->horizontalHeader()->setStretchLastSection(true);
    bbOK = new QPushButton(QStringLiteral("OK"), this);
    bbOK->setObjectName(QStringLiteral("bbOK"));
    bbOK->setDefault(true);
    connect(bbOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(vleData);
    layout->addLayout(buttons);
    resize(323, 342);

    // The rate is rounded to a whole number first, and the duration below uses that rounded value:
    // 30000/1001 becomes 30, so 900 frames last 30 seconds. The duration is then divided by 86400
    // because FormatDateTime takes a fraction of a day. A zero scale gives 0 here instead of a
    // division by zero.
    const int fps = info.dwScale ? RoundValue(double(info.dwRate) / info.dwScale) : 0;
    vleData->SetValues(QStringLiteral("Имя файла"), fileName);
    const QFileInfo file(fileName);
    // A path that names no regular file leaves out the size row only; the rows below need nothing
    // but info.
    if (file.exists() && file.isFile())
        vleData->SetValues(QStringLiteral("Размер файла"),
                           FormatFloat(QStringLiteral("0.0"), double(file.size()) / 1024) + QStringLiteral(" Кб"));
    vleData->SetValues(QStringLiteral("Разрешение"), QStringLiteral("%1x%2").arg(info.dwWidth).arg(info.dwHeight));
    // A rate that rounds to nothing would divide by zero: one frame per second is assumed then.
    vleData->SetValues(QStringLiteral("Длительность, сек"),
                       FormatDateTime(QStringLiteral("nn:ss.z"), double(info.dwLength) / (std::max(fps, 1) * 86400.0)));
    vleData->SetValues(QStringLiteral("Количество кадров"), QString::number(info.dwLength));
    vleData->SetValues(QStringLiteral("Кадров в секунду"), QString::number(fps));
    // Keys in one line each, the key column as wide as its longest key.
    vleData->setWordWrap(false);
    // Both resizes measure the cells as they are now, so they have to follow the last SetValues.
    vleData->resizeColumnToContents(0);
    vleData->resizeRowsToContents();
}
