/*
 * Builds a camera preview window and the small dialog that picks the camera. The preview's
 * constructor does the whole setup in order: panel, capture manager, device choice, then the
 * capture graph, so a constructed window already has its camera chosen. Exec then shows it, and
 * GetFrame asks the manager for a picture.
 */
#include "video/PreviewFM.h"

#include "platform/DialogButtons.h"

#include "platform/Exception.h"
#include "services/UiPrompts.h"
#include "video/DxCaptureManager.h"
#include "video/VideoCompressors.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kDeclined = "Пользователь отказался от вставки фото.";

} // namespace

TfmPreview::TfmPreview(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmPreview"));
    setWindowTitle(QStringLiteral("Предпросмотр"));
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // The panel comes before the manager, which is given it together with the rectangle inside its
    // frame.
    pnPreview = new QFrame(this);
    pnPreview->setObjectName(QStringLiteral("pnPreview"));
    pnPreview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnPreview->setFixedSize(640, 480);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnPreview);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Any failure frees the manager (the member owns it) and reaches the caller.
    FCaptureManager = std::make_unique<TdxCaptureManager>(pnPreview, pnPreview->contentsRect(), true);
    // The list starts with the "no device" entry, which the sizes below count: 1 means no camera,
    // 2 means one camera, taken without asking, and 3 or more opens the chooser.
    QStringList devices{kNoVideoDevice};
    FCaptureManager->EnumVideoCaptureDevices(devices);
    if (devices.size() == 1)
        throw Exception(QString::fromUtf8(kDeclined));
    if (devices.size() > 2) {
        TfmVideoSelect select(this);
        select.cbSource->clear();
        select.cbSource->addItems(devices);
        select.cbSource->setCurrentIndex(0);
        // Row 0 is the "no device" entry, so accepting the dialog with it still selected counts as
        // declining, just like Cancel.
        if (Prompts().ExecDialog(select) != QDialog::Accepted || select.cbSource->currentIndex() <= 0)
            throw Exception(QString::fromUtf8(kDeclined));
        FCaptureManager->SetVideoCaptureDeviceName(select.cbSource->currentText());
    } else {
        // Index 0 is the "no device" entry, so the only camera is at index 1.
        FCaptureManager->SetVideoCaptureDeviceName(devices[1]);
    }
    // The preview needs only the camera's picture, so compression and sound are set to "no device"
    // before the graph is built.
    FCaptureManager->SetVideoCompressDeviceName(kNoVideoDevice);
    FCaptureManager->SetAudioCaptureDeviceName(kNoVideoDevice);
    FCaptureManager->SetAudioCompressDeviceName(kNoVideoDevice);
    // A device that cannot start leaves an empty panel, as the build reports nothing itself.
    FCaptureManager->ConstructGraph(true, true);
}

// Frees the manager while pnPreview still exists; the base class destructor deletes the child
// widgets later.
TfmPreview::~TfmPreview() { FCaptureManager.reset(); }

int TfmPreview::Exec() { return Prompts().ExecDialog(*this); }

int TfmPreview::GetFrame(QImage& frame)
{
    return FCaptureManager ? FCaptureManager->GetFrame(frame) : E_FAIL_RESULT;
}

TfmVideoSelect::TfmVideoSelect(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmVideoSelect"));
    setWindowTitle(QStringLiteral("Источник"));
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    lbSource = new QLabel(QStringLiteral("&Выберите источник :"), this);
    lbSource->setObjectName(QStringLiteral("lbSource"));
    cbSource = new QComboBox(this);
    cbSource->setObjectName(QStringLiteral("cbSource"));
    cbSource->setEditable(false);
    // The buddy makes the label's Alt shortcut move the focus to the combo box.
    lbSource->setBuddy(cbSource);
    bvSeparator = new QFrame(this);
    bvSeparator->setObjectName(QStringLiteral("bvSeparator"));
    bvSeparator->setFrameShape(QFrame::HLine);
    bvSeparator->setFrameShadow(QFrame::Sunken);
    QHBoxLayout* buttons = OkCancelRow(this, bbOK, bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbSource);
    layout->addWidget(cbSource);
    layout->addStretch(1);
    layout->addWidget(bvSeparator);
    layout->addLayout(buttons);
    setFixedSize(216, 107);
}
