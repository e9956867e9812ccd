#include "device/FirmwareUpdateFM.h"

#include "device/Device.h"
#include "device/Firmware.h"
#include "device/ProgressFM.h"
#include "platform/BusyGuard.h"
#include "platform/Guard.h"
#include "services/UiPrompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

TfmFirmwareUpdate::TfmFirmwareUpdate(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmFirmwareUpdate"));
    setWindowTitle(QStringLiteral("Обновление прошивки..."));

    cbDevices = new QComboBox(this);
    cbDevices->setObjectName(QStringLiteral("cbDevices"));
    cbDevices->setEditable(false);
    edFileName = new QLineEdit(QStringLiteral("./firmware.s19"), this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    sbFile = new QToolButton(this);
    sbFile->setObjectName(QStringLiteral("sbFile"));
    sbFile->setText(QStringLiteral("..."));
    connect(sbFile, &QToolButton::clicked, this, GuardedSlot([this](auto&&...) { sbFileClick(); }));

    auto* lbDevices = new QLabel(QStringLiteral("&Устройства :"), this);
    lbDevices->setBuddy(cbDevices);
    auto* lbFileName = new QLabel(QStringLiteral("&Имя файла :"), this);
    lbFileName->setBuddy(edFileName);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(lbDevices, 0, 0);
    grid->addWidget(cbDevices, 0, 1, 1, 2);
    grid->addWidget(lbFileName, 1, 0);
    grid->addWidget(edFileName, 1, 1);
    grid->addWidget(sbFile, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edFileName->setMinimumWidth(280);
}

void TfmFirmwareUpdate::sbFileClick()
{
    tFileDialogOptions options;
    options.Filter = QStringLiteral("Firmware files (*.s19)|*.s19|All files (*.*)|*.*");
    options.FileName = edFileName->text();
    options.PathMustExist = true;
    options.FileMustExist = true;
    if (const auto chosen = Prompts().OpenFile(options))
        edFileName->setText(*chosen);
}

namespace {

// Frees a window made for one command on every path, unless its owner took it down first.
template <class T>
auto FreeOnExit(const QPointer<T>& window)
{
    return qScopeGuard([window] { delete window.data(); });
}

} // namespace

void RunFirmwareUpdate(QWidget* owner, const std::vector<tDevice*>& devices)
{
    if (devices.empty())
        return;
    QPointer<TfmFirmwareUpdate> dialog = new TfmFirmwareUpdate(owner);
    auto freeDialog = FreeOnExit(dialog);
    for (tDevice* device : devices)
        dialog->cbDevices->addItem(QStringLiteral("Device ") + (device ? device->GetPortName() : QString()));
    dialog->cbDevices->setCurrentIndex(0);
    if (Prompts().ExecDialog(*dialog) != QDialog::Accepted || !dialog)
        return;
    const int index = dialog->cbDevices->currentIndex();
    if (index < 0 || index >= int(devices.size()) || !devices[size_t(index)])
        return;
    tDevice* device = devices[size_t(index)];

    // The update lets events through between bytes; no command may run meanwhile (Connect would
    // free the very device being written).
    BusyGuard busy;
    LoadSRecordFile(dialog->edFileName->text());
    // A copy, so that nothing reached while events flow can change the image under the loop.
    const tBoardMem image = BOARD_MEM;

    QPointer<TfmProgress> progress = new TfmProgress(owner);
    auto freeProgress = FreeOnExit(progress);
    progress->SetText(QStringLiteral("Flashing..."));
    progress->SetMaximum(image.ByteCount);
    progress->Show();

    WriteFirmwareInc(image);

    int skipped = 0;
    for (const auto& [address, bytes] : image.Image)
        skipped += FlashImage(progress, device, bytes, int(bytes.size()), address);
    skipped += FlashImage(progress, device, {0}, 1, -1);

    freeProgress.dismiss();
    delete progress.data();
    if (skipped > 0)
        Prompts().Warning(QStringLiteral("Прошивка записана не полностью: пропущено блоков: %1.").arg(skipped));
}
