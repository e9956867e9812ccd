#pragma once
#include <QDialog>

class QHBoxLayout;
class QPushButton;
class tValueListEditor;

// The device-parameter dialog "Конфигуратор": the key=value list vleData ("Ключ", "Значение")
// with OK and Cancel; result 1 (QDialog::Accepted) is OK. A sensor window owns it while one of
// its parameter commands runs (FCorrector), and the parameter answer handlers fill its rows.
// Derived dialogs and the amplifier button add their controls to the button row (ButtonRow:
// controls inserted at index 0 stand at the bottom left).
class TfmCorrector : public QDialog {
    Q_OBJECT
public:
    explicit TfmCorrector(QWidget* owner = nullptr);

    tValueListEditor* vleData = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

protected:
    QHBoxLayout* ButtonRow() const { return FButtonRow; }

private:
    QHBoxLayout* FButtonRow = nullptr;
};
