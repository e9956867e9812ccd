/*
 * Offers the known sampling periods that lie within the given limits and returns the chosen one.
 * The list holds texts in ms while callers deal in whole µs, so PeriodOf and PeriodText convert
 * between the two. The constructor filters the list and selects the current period; after the
 * dialog closes, Chosen should be asked before GetFreq, which parses the current text.
 */
#include "windows/SetFreqFM.h"
#include "platform/DialogButtons.h"
#include "services/Numbers.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QStringList TfmSetFreq::PeriodItems()
{
    return {QStringLiteral("0.001"), QStringLiteral("0.002"), QStringLiteral("0.005"), QStringLiteral("0.01"),
            QStringLiteral("0.02"),  QStringLiteral("0.05"),  QStringLiteral("0.1"),   QStringLiteral("0.2"),
            QStringLiteral("0.5"),   QStringLiteral("1"),     QStringLiteral("2"),     QStringLiteral("5"),
            QStringLiteral("10"),    QStringLiteral("20"),    QStringLiteral("50"),    QStringLiteral("100"),
            QStringLiteral("200"),   QStringLiteral("500"),   QStringLiteral("1000"),  QStringLiteral("2000"),
            QStringLiteral("5000")};
}

QString TfmSetFreq::PeriodText(int Period)
{
    // The 'g' format drops trailing zeros, so 500 gives "0.5" and 1000 gives "1", written as in
    // PeriodItems.
    return QString::number(Period / 1000.0, 'g', 10);
}

int TfmSetFreq::PeriodOf(const QString& text)
{
    // The product of a decimal fraction may fall just beside a whole number; rounding makes "0.02"
    // exactly 20, which the comparisons in the constructor rely on.
    return RoundValue(StrToFloat(NormalizeDecimalSeparator(text)) * 1000.0);
}

TfmSetFreq::TfmSetFreq(QWidget* owner, int MinFreq, int MaxFreq, int Freq) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmSetFreq"));
    setWindowTitle(QStringLiteral("Период оцифровки"));
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* label = new QLabel(QStringLiteral("&Выберите период оцифровки, мс :"), this);
    cbTimeout = new QComboBox(this);
    cbTimeout->setObjectName(QStringLiteral("cbTimeout"));
    label->setBuddy(cbTimeout);
    for (const QString& item : PeriodItems()) {
        const int period = PeriodOf(item);
        if (period >= MinFreq && period <= MaxFreq)
            cbTimeout->addItem(item);
    }
    // QComboBox selects the first item added to an empty list; this undoes it, so a Freq of 0 or
    // less leaves nothing chosen.
    cbTimeout->setCurrentIndex(-1);
    int at = 0;
    // Relies on PeriodItems being ascending. With 10, 20, 50 and 100 listed, a Freq of 30 stops at
    // index 2 and is inserted between 20 and 50.
    while (at < cbTimeout->count() && PeriodOf(cbTimeout->itemText(at)) < Freq)
        ++at;
    // A period the list does not hold (set elsewhere, or outside the sensor's limits) is still
    // the one in use: it shows as the current item in its place, and can be chosen back after
    // another was tried.
    if (Freq > 0 && (at == cbTimeout->count() || PeriodOf(cbTimeout->itemText(at)) != Freq))
        cbTimeout->insertItem(at, PeriodText(Freq));
    if (Freq > 0)
        cbTimeout->setCurrentIndex(at);

    QHBoxLayout* buttons = OkCancelRow(this, bbOK, bbCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(cbTimeout);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TfmSetFreq::Chosen() const { return cbTimeout->currentIndex() >= 0; }

int TfmSetFreq::GetFreq() const
{
    return PeriodOf(cbTimeout->currentText());
}
