/*
 * Finds the two stage gains whose product lies nearest a wanted gain and shows them in a dialog.
 * Typing in the coefficient edit, the "=" button and leaving the edit all lead to sbCalcGainClick,
 * which parses the text, checks its range and searches the gains shown in the two lists. Refuse
 * reports a bad text. Two flags restrain it: FChecking stops a second warning while one is open,
 * and FClosing stops the focus check while the dialog closes.
 */
#include "windows/GainFM.h"
#include "platform/Guard.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The limits are the products of the extreme stage gains: 4 × 17.5 = 70 and 6.4 × 200 = 1280.
constexpr double MinCoeff = 70.0;
constexpr double MaxCoeff = 1280.0;
} // namespace

QStringList FirstGainItems()
{
    QStringList items;
    // Dividing by 127, not 128, puts both ends of the stage in the list: i = 0 gives "4.000" and i
    // = 127 gives "6.400".
    for (int i = 0; i < 128; ++i)
        items.append(QString::asprintf("%.3f", 4.0 * std::pow(1.6, i / 127.0)));
    return items;
}

QStringList SecondGainItems()
{
    return {QStringLiteral("17.5"), QStringLiteral("25"), QStringLiteral("35"), QStringLiteral("50"),
            QStringLiteral("70"), QStringLiteral("100"), QStringLiteral("140"), QStringLiteral("200")};
}

// Tries each product of the two lists. For K = 100 the pair 4.000 × 17.5 = 70 is off by 30, then
// 4.000 × 25 = 100 is off by 0, and since no later error can be smaller, indexes 0 and 1 stay.
tGainPair BestGainPair(double K, const QStringList& firstGains, const QStringList& secondGains)
{
    // The second stage is parsed once here rather than again for each of the first-stage gains.
    std::vector<double> second;
    for (const QString& text : secondGains)
        second.push_back(StrToFloatEx(text));
    tGainPair best;
    // A starting error above what the built-in lists can give: K and the products both lie in
    // 70..1280, so the first pair already replaces it. With an empty list it comes back unchanged,
    // beside indexes 0 and 0.
    best.Error = 2048.0;
    for (int i = 0; i < firstGains.size(); ++i) {
        const double g1 = StrToFloatEx(firstGains[i]);
        for (int j = 0; j < int(second.size()); ++j) {
            const double error = std::fabs(g1 * second[j] - K);
            if (error < best.Error)
                best = {i, j, g1 * second[j], error};
        }
    }
    return best;
}

tGainPair BestGainPair(double K)
{
    return BestGainPair(K, FirstGainItems(), SecondGainItems());
}

QString GainResultText(const tGainPair& pair)
{
    return FormatFloat(QStringLiteral("0.000"), pair.Product) + QStringLiteral(" (Error=")
           + FormatFloat(QStringLiteral("0.000"), pair.Error) + QStringLiteral(")");
}

TfmGain::TfmGain(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmGain"));
    setWindowTitle(QStringLiteral("Расчет усилителя"));

    auto* grid = new QGridLayout;
    auto* coeffLabel = new QLabel(QStringLiteral("&Коэффициент (70..1280) :"), this);
    lbeCoeff = new QLineEdit(this);
    lbeCoeff->setObjectName(QStringLiteral("lbeCoeff"));
    coeffLabel->setBuddy(lbeCoeff);
    sbCalcGain = new QToolButton(this);
    sbCalcGain->setObjectName(QStringLiteral("sbCalcGain"));
    sbCalcGain->setText(QStringLiteral("="));
    sbCalcGain->setToolTip(QStringLiteral("Расчет"));
    grid->addWidget(coeffLabel, 0, 0, 1, 2);
    grid->addWidget(lbeCoeff, 1, 0);
    grid->addWidget(sbCalcGain, 1, 1);

    cbFirstGain = new QComboBox(this);
    cbFirstGain->setObjectName(QStringLiteral("cbFirstGain"));
    cbFirstGain->addItems(FirstGainItems());
    cbFirstGain->setEnabled(false);
    cbSecondGain = new QComboBox(this);
    cbSecondGain->setObjectName(QStringLiteral("cbSecondGain"));
    cbSecondGain->addItems(SecondGainItems());
    cbSecondGain->setEnabled(false);
    auto* stages = new QHBoxLayout;
    stages->addWidget(cbFirstGain);
    stages->addWidget(new QLabel(QStringLiteral("×"), this));
    stages->addWidget(cbSecondGain);
    grid->addLayout(stages, 2, 0, 1, 2);

    // The backslashes keep the compiler from reading the question marks and '>' as a trigraph.
    edError = new QLineEdit(QStringLiteral("<\?\?\?>"), this);
    edError->setObjectName(QStringLiteral("edError"));
    edError->setReadOnly(true);
    grid->addWidget(edError, 3, 0, 1, 2);

    auto* offsetLabel = new QLabel(QStringLiteral("&Смещение :"), this);
    lbeOffset = new QSpinBox(this);
    lbeOffset->setObjectName(QStringLiteral("lbeOffset"));
    lbeOffset->setRange(0, 255);
    lbeOffset->setValue(0);
    offsetLabel->setBuddy(lbeOffset);
    grid->addWidget(offsetLabel, 4, 0, 1, 2);
    grid->addWidget(lbeOffset, 5, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bbOK = new QPushButton(QStringLiteral("OK"), this);
    bbOK->setObjectName(QStringLiteral("bbOK"));
    bbOK->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    // Cancelling must not be held up by the check of a coefficient the user is abandoning.
    bbCancel->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(bbOK);
    buttons->addWidget(bbCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(bbOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(sbCalcGain, &QToolButton::clicked, this, GuardedSlot([this] { sbCalcGainClick(); }));
    // textChanged also fires when code sets the text, which is why SetCoefficientText blocks the
    // signals. A half-typed number such as "1" is refused silently, because the edit still has the
    // focus.
    connect(lbeCoeff, &QLineEdit::textChanged, this, GuardedSlot([this] { sbCalcGainClick(); }));
    lbeCoeff->installEventFilter(this);
}

void TfmGain::SetCoefficientText(const QString& text)
{
    // Blocks the edit's signals until the end of this function only; typing afterwards calculates
    // again.
    const QSignalBlocker block(lbeCoeff);
    lbeCoeff->setText(text);
}

void TfmGain::done(int result)
{
    // QDialog::done hides the dialog, and the edit may lose its focus in the course of it. With
    // the flag up, eventFilter ignores that loss, so no warning appears over a dialog on its way
    // out. It is lowered again because the same dialog object can be shown once more.
    FClosing = true;
    QDialog::done(result);
    FClosing = false;
}

bool TfmGain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbeCoeff && event->type() == QEvent::FocusOut && !FClosing) {
        // Only leaving the edit within the dialog counts; a box or another window taking the
        // activation is not the user moving on.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Guard([this] { sbCalcGainClick(); });
    }
    // The event is passed on in any case, so that the edit still does its own focus handling.
    return QDialog::eventFilter(watched, event);
}

void TfmGain::Refuse(const QString& text)
{
    // The warning box runs while the check is still on the stack, and focus changes around it can
    // lead back here; FChecking ends such a nested call before it opens another box.
    if (lbeCoeff->hasFocus() || FChecking)
        return;
    FChecking = true;
    // A destructor clears the flag, so it also falls when the box throws; left up, it would
    // silence all later warnings.
    struct tReset {
        bool& Flag;
        ~tReset() { Flag = false; }
    } reset{FChecking};
    Prompts().Warning(text);
    lbeCoeff->setFocus();
}

void TfmGain::sbCalcGainClick()
{
    double K = 0;
    if (!TryStrToFloatEx(lbeCoeff->text(), K)) {
        Refuse(LoadStr(1010));
        return;
    }
    if (K < MinCoeff || K > MaxCoeff) {
        Refuse(QStringLiteral("Введите значение в диапазоне от 70 до 1280"));
        return;
    }
    // The gains come from the boxes' own items, so the indexes found fit setCurrentIndex below
    // without conversion.
    QStringList first, second;
    for (int i = 0; i < cbFirstGain->count(); ++i)
        first.append(cbFirstGain->itemText(i));
    for (int j = 0; j < cbSecondGain->count(); ++j)
        second.append(cbSecondGain->itemText(j));
    const tGainPair best = BestGainPair(K, first, second);
    cbFirstGain->setCurrentIndex(best.First);
    cbSecondGain->setCurrentIndex(best.Second);
    edError->setText(GainResultText(best));
}
