/*
 * Shows what is known about each hub, one tab per device, beside a drawn picture. The constructor
 * builds the frame and a hidden template page with empty values; AddDevicePage then adds a visible
 * page for each device and fills it from the tDeviceInfo it is given. Both take their row names
 * from FieldNames and their list settings from SetUpValueList, which keeps the pages alike.
 */
#include "device/InfoFM.h"

#include "device/DeviceInfo.h"
#include "device/ServiceText.h"
#include "platform/ValueListEditor.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The order matters: AddDevicePage picks the names by index, so a name moved or inserted here
// needs the same change there. The list is built once, on first use.
const QStringList& FieldNames()
{
    static const QStringList names = {QStringLiteral("Имя"), QStringLiteral("Версия"), QStringLiteral("Дата"),
                                      QStringLiteral("Количество портов"), QStringLiteral("Серийный номер")};
    return names;
}

// A hub drawn as a box with four sensor sockets and its cable.
QPixmap HubPicture()
{
    QPixmap picture(96, 96);
    // A new pixmap has undefined contents, so it is cleared before the painter starts.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(70, 110, 170));
    p.drawRoundedRect(QRectF(10, 28, 76, 44), 6, 6);
    p.setBrush(QColor(230, 230, 230));
    // The sockets start at x = 16, 34, 52 and 70 and are 10 wide, so the last ends at 80, inside
    // the box, whose right edge is at 86.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QRectF(16 + i * 18, 56, 10, 10));
    p.setBrush(QColor(120, 220, 120));
    p.drawEllipse(QRectF(72, 34, 7, 7));
    p.setPen(QPen(QColor(40, 40, 40), 3));
    p.drawLine(QPointF(48, 28), QPointF(48, 8));
    return picture;
}

// A sunken horizontal line used as a separator; the parent owns it.
QFrame* Bevel(QWidget* parent, const QString& name)
{
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(name);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

// A value list set up like the template's: disabled, titled, two fixed columns.
void SetUpValueList(tValueListEditor* list)
{
    list->SetTitles(QStringLiteral("Параметр"), QStringLiteral("Значение"));
    list->setEnabled(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setColumnWidth(0, 151);
    list->setColumnWidth(1, 152);
    // The last column takes whatever width is left, so the second width set above gives way to the
    // size of the window.
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->setVisible(false);
}

} // namespace

TfmInfo::TfmInfo(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmInfo"));
    setWindowTitle(QStringLiteral("Концентратор"));
    // The flags are given as a full set, which leaves the window without a maximize button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    imHub = new QLabel(this);
    imHub->setObjectName(QStringLiteral("imHub"));
    imHub->setPixmap(HubPicture());
    imHub->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    pcDevice = new QTabWidget(this);
    pcDevice->setObjectName(QStringLiteral("pcDevice"));
    // Created without a parent because addTab below hands the page over to the tab widget.
    ts0 = new QWidget;
    ts0->setObjectName(QStringLiteral("ts0"));
    vleHub = new tValueListEditor(ts0);
    vleHub->setObjectName(QStringLiteral("vleHub"));
    SetUpValueList(vleHub);
    for (const QString& name : FieldNames())
        vleHub->InsertRow(name, QString(), true);
    (new QVBoxLayout(ts0))->addWidget(vleHub);
    pcDevice->addTab(ts0, QStringLiteral("ts0"));
    // Hiding the tab does not remove it: the template keeps index 0 and is still counted.
    pcDevice->setTabVisible(0, false);

    bbOk = new QPushButton(QStringLiteral("OK"), this);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbOk->setDefault(true);
    connect(bbOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* body = new QHBoxLayout;
    body->addWidget(imHub);
    body->addWidget(pcDevice, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Bevel(this, QStringLiteral("Bevel1")));
    layout->addLayout(body, 1);
    layout->addWidget(Bevel(this, QStringLiteral("Bevel2")));
    layout->addLayout(buttons);
    resize(620, 320);
}

void TfmInfo::AddDevicePage(const QString& caption, const tDeviceInfo& info)
{
    // The template is included in the count, so the first device gets "ts1" and "vle1", the second
    // "ts2" and "vle2".
    const QString n = QString::number(pcDevice->count());
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("ts") + n);
    auto* list = new tValueListEditor(sheet);
    list->setObjectName(QStringLiteral("vle") + n);
    SetUpValueList(list);
    (new QVBoxLayout(sheet))->addWidget(list);
    // Pages stand in the order of the calls. Once a device page is current, adding another does
    // not switch away from it.
    pcDevice->addTab(sheet, caption);
    // The hidden template must not stay the page on show: the first device's page opens.
    if (pcDevice->currentIndex() <= 0)
        pcDevice->setCurrentWidget(sheet);

    const QStringList& names = FieldNames();
    // The texts go through DecodeDeviceText before they are shown; the port count is a number and
    // is only formatted.
    list->SetValues(names[0], DecodeDeviceText(info.Name));
    list->SetValues(names[1], DecodeDeviceText(info.Version));
    list->SetValues(names[2], DecodeDeviceText(info.Date));
    list->SetValues(names[3], QString::number(info.PortCount));
    list->SetValues(names[4], DecodeDeviceText(info.SerialNumber));
}
