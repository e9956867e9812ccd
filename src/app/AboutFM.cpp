/*
 * Builds the box once, in the constructor: widgets and layouts come first, and the texts go into
 * the labels at the end. The texts come through a reader function asked for one key at a time, so
 * the box itself does not know where they are stored. The default reader takes them from the
 * running executable's file, and a caller may pass another.
 */
#include "app/AboutFM.h"

#include "main/MainIcons.h"
#include "services/StringTable.h"
#include "services/Version.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kLogoSize = 96;

QLabel* CentredLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}
} // namespace

tVersionReader ProgramVersionReader()
{
    // The path is looked up at each call, not when the reader is made, so the application object
    // must exist by the time a key is asked for.
    return [](const QString& key) { return GetVersionInfoString(QCoreApplication::applicationFilePath(), key); };
}

TfmAbout::TfmAbout(QWidget* owner, const tVersionReader& version) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("О программе..."));
    // A fixed box with the system menu only: no help button, no resizing.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QApplication::windowIcon());

    auto* pnMain = new QFrame(this);
    pnMain->setObjectName(QStringLiteral("pnMain"));
    pnMain->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    auto* pnLogo = new QFrame(pnMain);
    pnLogo->setObjectName(QStringLiteral("pnLogo"));
    imLogo = new QLabel(pnLogo);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    imLogo->setPixmap(LogoPixmap(kLogoSize));
    imLogo->setFixedSize(kLogoSize, kLogoSize);
    auto* logoLayout = new QHBoxLayout(pnLogo);
    logoLayout->addWidget(imLogo, 0, Qt::AlignCenter);

    lbFileName = CentredLabel(pnMain, "lbFileName");
    // font() gives the label's current font, so the copy changes only the weight and has to be set
    // back to take effect.
    QFont bold = lbFileName->font();
    bold.setBold(true);
    lbFileName->setFont(bold);
    lbVersion = CentredLabel(pnMain, "lbVersion");
    lbCopyright = CentredLabel(pnMain, "lbCopyright");
    lbCopyright->setWordWrap(true);

    auto* panelLayout = new QVBoxLayout(pnMain);
    panelLayout->addWidget(pnLogo);
    panelLayout->addWidget(lbFileName);
    panelLayout->addWidget(lbVersion);
    panelLayout->addWidget(lbCopyright);

    bnOk = new QPushButton(QStringLiteral("OK"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnMain);
    layout->addWidget(bnOk, 0, Qt::AlignHCenter);
    // The dialog follows its layout's size hint, so it still fits the texts set below; the panel's
    // minimum width keeps short texts from narrowing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    pnMain->setMinimumWidth(280);

    lbFileName->setText(version(QStringLiteral("FileDescription")));
    lbCopyright->setText(version(QStringLiteral("LegalCopyright")));
    const QString fileVersion = version(QStringLiteral("FileVersion"));
    // An empty version leaves the placeholder after the string 5002 instead of a bare prefix.
    lbVersion->setText(LoadStr(5002) + (fileVersion.isEmpty() ? QStringLiteral("<?>.<?>.<?>.<?>") : fileVersion));
}
