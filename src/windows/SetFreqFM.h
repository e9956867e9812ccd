#pragma once
#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;

// The sampling-period dialog "Период оцифровки". Periods are µs everywhere in the program; the
// list shows them in ms ("0.001" .. "5000").
class TfmSetFreq : public QDialog {
    Q_OBJECT
public:
    // Lists the periods from MinFreq to MaxFreq (µs) and selects the one equal to Freq; when none
    // is equal, nothing is selected and the list shows Freq greyed, so the user sees the period
    // the sensor runs at.
    TfmSetFreq(QWidget* owner, int MinFreq, int MaxFreq, int Freq);

    // Whether an item of the list is chosen; OK without a choice keeps the period.
    bool Chosen() const;
    // The chosen period in µs. With nothing chosen the empty text fails with EConvertError.
    int GetFreq() const;

    // The period, in µs, of a list text in ms ('.' or ',' accepted); throws EConvertError.
    static int PeriodOf(const QString& text);
    // A period in µs as the list shows it, in ms ("0.5" for 500).
    static QString PeriodText(int Period);
    // Every period the dialog knows, in list order, in ms.
    static QStringList PeriodItems();

    QComboBox* cbTimeout = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
};
