#pragma once
#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// The abscissa dialog "Настройка": the caller fills cbX (each item may carry an object, such as
// the chart it stands for, as its data), sets the item index, may disable the list, shows the
// dialog modally and reads the chosen index after OK.
//
//   TfmPreProcessSetup fm(this);
//   fm.AddItem(text, plot);
//   fm.cbX->setCurrentIndex(0);
//   if (Prompts().ExecDialog(fm) == QDialog::Accepted) use(fm.cbX->currentIndex());
class TfmPreProcessSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfmPreProcessSetup(QWidget* owner = nullptr);

    // Appends an item whose data is `object` (may be null).
    void AddItem(const QString& text, QObject* object);
    // The object of item `index`; null when it has none or was destroyed meanwhile.
    QObject* ItemObject(int index) const;

    QFrame* pnData = nullptr;
    QLabel* lbX = nullptr;
    QComboBox* cbX = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

private:
    void FitSize();
};
