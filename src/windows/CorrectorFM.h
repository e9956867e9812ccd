#pragma once
#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QToolButton;
class tValueListEditor;

// The device-parameter dialog "Конфигуратор": the key=value list vleData ("Ключ", "Значение")
// with OK and Cancel; result 1 (QDialog::Accepted) is OK. A sensor window owns it while one of
// its parameter commands runs (FCorrector), and the parameter answer handlers fill its rows.
// Derived dialogs and the amplifier button add their controls to the button row (ButtonRow:
// controls inserted at index 0 stand at the bottom left).
//
// sbCalc (bottom left) opens the amplifier calculator; it is shown only for a sensor that has an
// amplifier, that is when the list holds "GAIN_ST1", "GAIN_ST2" or "OUT_OFFSET".
class TfmCorrector : public QDialog {
    Q_OBJECT
public:
    explicit TfmCorrector(QWidget* owner = nullptr);

    tValueListEditor* vleData = nullptr;
    QToolButton* sbCalc = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

    // Opens the amplifier calculator with the rows' settings and, on OK, writes the chosen stage
    // indices and offset into the rows that exist. Nothing is sent to the sensor here.
    virtual void sbCalcClick();

protected:
    QHBoxLayout* ButtonRow() const { return FButtonRow; }
    // Shows sbCalc only for a sensor with an amplifier.
    virtual void FormShow();
    void showEvent(QShowEvent* event) override;

private:
    QHBoxLayout* FButtonRow = nullptr;
};
