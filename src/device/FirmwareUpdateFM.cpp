#include "device/FirmwareUpdateFM.h"

#include "device/CancellableProgressFM.h"
#include "device/Device.h"
#include "device/Firmware.h"
#include "device/ProgressFM.h"
#include "platform/BusyGuard.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/WaitUntil.h"
#include "services/LogFile.h"
#include "services/UiPrompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>
#include <exception>
#include <limits>
#include <thread>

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

// A file of usual size is read long before this: only a long read shows its window.
constexpr int ShowReadingAfterMs = 300;
// The largest file the loader takes is read in seconds, even from a slow disk.
constexpr int ReadingBoundMinutes = 10;

// Reads the firmware file into BOARD_MEM on a thread of its own, so the windows keep repainting
// while a large file is read. A read that takes a while says so in a window whose close box,
// confirmed, stops it (EAbort); so does the owner going away. Started from inside another wait,
// which cannot be nested, the update waits for the file as long as it takes, as it always did.
void LoadFirmwareFile(QWidget* owner, const QString& fileName)
{
    tBoardMem loaded;
    tLoadProgress shared;
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    std::thread reader([&] {
        try {
            LoadSRecords(fileName, loaded, &shared);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    });
    // However the wait ends, the reader ends before what it reads into goes away.
    auto stopReader = qScopeGuard([&] {
        shared.Cancelled = true;
        reader.join();
    });

    QPointer<TfmCancellableProgress> progress = new TfmCancellableProgress(owner);
    auto freeProgress = FreeOnExit(progress);
    progress->SetText(QStringLiteral("Чтение файла прошивки..."));
    // In kilobytes: the bar counts in int.
    progress->SetMaximum(int(std::min<qint64>(QFileInfo(fileName).size() / 1024, std::numeric_limits<int>::max())));
    QTimer::singleShot(ShowReadingAfterMs, progress, [progress] { progress->Show(); });
    QTimer bar;
    QObject::connect(&bar, &QTimer::timeout, progress, [progress, &shared] { progress->SetPosition(int(shared.BytesRead / 1024)); });
    bar.start(100);

    const auto stoppedByUser = [&progress] { return !progress || progress->Tag() == 1; };
    QElapsedTimer clock;
    clock.start();
    const bool nested = IsWaiting();
    if (!nested)
        WaitUntil([&] { return finished || stoppedByUser(); }, ReadingBoundMinutes * 60000, owner);
    // What the wait did not see read is not read on.
    if (!nested && !finished)
        shared.Cancelled = true;
    stopReader.dismiss();
    reader.join();
    BOARD_MEM = std::move(loaded);
    if (shared.Cancelled || stoppedByUser()) {
        LogWrite(QStringLiteral("Reading of the firmware file %1 stopped after %2 bytes").arg(fileName).arg(shared.BytesRead.load()));
        if (owner && !stoppedByUser() && clock.elapsed() >= qint64(ReadingBoundMinutes) * 60000)
            throw Exception(QStringLiteral("Файл прошивки %1 не прочитан за %2 минут.").arg(fileName).arg(ReadingBoundMinutes));
        throw EAbort();
    }
    if (failure)
        std::rethrow_exception(failure);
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
    LoadFirmwareFile(owner, dialog->edFileName->text());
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
