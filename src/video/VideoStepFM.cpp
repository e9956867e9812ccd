/*
 * Edits a step length as frames or as seconds. Two line edits show the same step, and a change in
 * one rewrites the other through the frame rate. The radio buttons decide which edit accepts
 * typing, and FormShow applies that choice at each show and button click. The arrows keep no
 * number of their own: the edit's text is their only state, so an arrow click reaches the
 * conversions by the same textChanged signal as typing does.
 */
#include "video/VideoStepFM.h"

#include "platform/DialogButtons.h"

#include "services/FormatFloat.h"
#include "services/Guarded.h"
#include "services/Numbers.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

// The edit is held by reference and not owned, so it must exist for as long as the arrows can be
// used.
tUpDown::tUpDown(QLineEdit& associate, QWidget* parent) : QWidget(parent), FAssociate(associate)
{
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setObjectName(QStringLiteral("btUp"));
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setObjectName(QStringLiteral("btDown"));
    for (QToolButton* b : {up, down})
        b->setFixedSize(16, 11);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up);
    layout->addWidget(down);
    // Position reads the edit afresh, so a click starts from what was typed, after clamping: in a
    // range of 1 to 60 the text 75 counts as 60, and the down arrow writes 59.
    connect(up, &QToolButton::clicked, this, [this] { SetPosition(Position() + 1); });
    connect(down, &QToolButton::clicked, this, [this] { SetPosition(Position() - 1); });
}

void tUpDown::SetMax(int value) { FMax = std::min(value, 32767); }

// std::clamp needs an upper bound that is not below the lower one. A file of 0 frames sets a
// maximum of 0 against the minimum of 1, and std::max turns that into the range 1 to 1.
int tUpDown::Position() const { return std::clamp(StrToIntDef(FAssociate.text(), FMin), FMin, std::max(FMin, FMax)); }

void tUpDown::SetPosition(int value) { FAssociate.setText(QString::number(std::clamp(value, FMin, std::max(FMin, FMax)))); }

// The divisions by FFrameRate here and in edFramesChange rely on it being at least 1.
TfmVideoStep::TfmVideoStep(QWidget* owner, int frameRate, int frameCount)
    : QDialog(owner), FFrameRate(std::max(frameRate, 1)), FFrameCount(frameCount)
{
    setObjectName(QStringLiteral("fmVideoStep"));
    setWindowTitle(QStringLiteral("Длительность шага"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    pnMain = new QFrame(this);
    pnMain->setObjectName(QStringLiteral("pnMain"));
    pnMain->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lbCaption = new QLabel(QStringLiteral("Длительность одного шага составляет :"), pnMain);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->setAlignment(Qt::AlignCenter);
    rbTime = new QRadioButton(QStringLiteral("Секунд"), pnMain);
    rbTime->setObjectName(QStringLiteral("rbTime"));
    edTime = new QLineEdit(QStringLiteral("1"), pnMain);
    edTime->setObjectName(QStringLiteral("edTime"));
    udTime = new tUpDown(*edTime, pnMain);
    udTime->setObjectName(QStringLiteral("udTime"));
    udTime->SetMin(1);
    rbFrames = new QRadioButton(QStringLiteral("Кадров"), pnMain);
    rbFrames->setObjectName(QStringLiteral("rbFrames"));
    // Both radio buttons have pnMain as parent, which makes them exclusive in Qt: switching one on
    // switches the other off.
    rbFrames->setChecked(true);
    edFrames = new QLineEdit(QStringLiteral("1"), pnMain);
    edFrames->setObjectName(QStringLiteral("edFrames"));
    udFrames = new tUpDown(*edFrames, pnMain);
    udFrames->setObjectName(QStringLiteral("udFrames"));
    udFrames->SetMin(1);

    auto* grid = new QGridLayout(pnMain);
    grid->addWidget(lbCaption, 0, 0, 1, 3);
    grid->addWidget(rbTime, 1, 0);
    grid->addWidget(edTime, 1, 1);
    grid->addWidget(udTime, 1, 2);
    grid->addWidget(rbFrames, 2, 0);
    grid->addWidget(edFrames, 2, 1);
    grid->addWidget(udFrames, 2, 2);

    QHBoxLayout* buttons = OkCancelRow(this, bbOK, bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnMain);
    layout->addLayout(buttons);
    resize(262, 152);

    // The clicked signal comes from the user and not from setChecked, so code that switches a
    // button on a visible dialog has to call FormShow itself.
    connect(rbTime, &QRadioButton::clicked, this, [this] { Guarded([this] { rbTimeClick(); }); });
    connect(rbFrames, &QRadioButton::clicked, this, [this] { Guarded([this] { rbFramesClick(); }); });

    // The maxima first: the conversions are connected only afterwards, so setting them converts
    // nothing.
    udFrames->SetMax(std::min<qint64>(frameCount, 60LL * FFrameRate));
    // A step is at most the whole file and at most a minute: at 25 per second 250 frames allow 250
    // frames or 10 seconds, and 9000 frames allow 1500 or 60. These maxima limit the arrows, not
    // what is typed.
    udTime->SetMax(std::min(RoundValue(double(frameCount) / FFrameRate), 60));
    connect(edTime, &QLineEdit::textChanged, this, [this] { Guarded([this] { edTimeChange(); }); });
    connect(edFrames, &QLineEdit::textChanged, this, [this] { Guarded([this] { edFramesChange(); }); });
    setWindowIcon(QApplication::windowIcon());
}

void TfmVideoStep::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guarded([this] { FormShow(); });
}

void TfmVideoStep::FormShow()
{
    UpdateEditState(rbTime, edTime);
    UpdateEditState(rbFrames, edFrames);
}

void TfmVideoStep::UpdateEditState(QRadioButton* button, QLineEdit* edit)
{
    if (!button || !edit)
        return;
    const bool on = button->isChecked();
    edit->setReadOnly(!on);
    QPalette palette = edit->palette();
    // The colour comes from the application's palette because the edit's own Base may still be the
    // grey set by an earlier call.
    palette.setColor(QPalette::Base, QApplication::palette().color(on ? QPalette::Base : QPalette::Button));
    edit->setPalette(palette);
}

void TfmVideoStep::edFramesChange()
{
    // The default of -1 marks text that is no number, so a typed -1 is ignored too. The seconds
    // keep their last value meanwhile.
    const int n = StrToIntDef(edFrames->text(), -1);
    if (n == -1)
        return;
    // Without the block edTimeChange would convert back and overwrite the typing: 1 frame at 30
    // per second is written as 0.033, and 30 * 0.033 = 0.99 is cut to 0 frames.
    const QSignalBlocker block(edTime);
    edTime->setText(FormatFloat(QStringLiteral("0.000"), double(n) / FFrameRate));
}

void TfmVideoStep::edTimeChange()
{
    double x = 0;
    if (!TryStrToFloat(edTime->text(), x) || !std::isfinite(x))
        return;
    // Part of a frame is dropped: 1.5 seconds at 25 per second are 37.5, which gives 37.
    const double frames = std::trunc(FFrameRate * x);
    // Clamped while still a double, because casting a double that does not fit the integer type is
    // undefined. The finite check above keeps NaN out, which a clamp would let through.
    const qint64 n = static_cast<qint64>(std::clamp(frames, double(INT_MIN), double(INT_MAX)));
    // Otherwise edFramesChange would rewrite the seconds being typed: 1.5 gives 37 frames, and
    // those would come back as 1.48.
    const QSignalBlocker block(edFrames);
    edFrames->setText(QString::number(n));
}
