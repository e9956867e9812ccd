#pragma once
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// The sensor's two-stage input amplifier: the first stage in 128 fine steps, the second in 8
// coarse steps; the overall gain is the product of the two stage gains.
// Item i of the first stage: 4 × 1.6^(i/127) written with three decimals and '.'.
QStringList FirstGainItems();
// "17.5", "25", "35", "50", "70", "100", "140", "200".
QStringList SecondGainItems();

// The stage pair whose product comes closest to a wanted overall gain.
struct tGainPair {
    int First = 0;      // index into the first-stage items
    int Second = 0;     // index into the second-stage items
    double Product = 0; // the gains of the pair multiplied
    double Error = 0;   // |Product - K|
};
// Walks the first stage outside and the second inside, in list order, reading the gains from the
// item texts; only a strictly smaller error replaces the pair found so far, so among equally good
// pairs the first one wins.
tGainPair BestGainPair(double K, const QStringList& firstGains, const QStringList& secondGains);
tGainPair BestGainPair(double K);
// "<product> (Error=<error>)", both written "0.000".
QString GainResultText(const tGainPair& pair);

// The dialog "Расчет усилителя": finds the stage settings for a typed overall gain
// (lbeCoeff, 70..1280) and shows the output offset (lbeOffset, 0..255). The stage lists are set
// from code only; the user chooses through the coefficient.
class TfmGain : public QDialog {
    Q_OBJECT
public:
    explicit TfmGain(QWidget* owner = nullptr);

    QLineEdit* lbeCoeff = nullptr;
    QToolButton* sbCalcGain = nullptr;
    QComboBox* cbFirstGain = nullptr;
    QComboBox* cbSecondGain = nullptr;
    QLineEdit* edError = nullptr;
    QSpinBox* lbeOffset = nullptr; // the offset edit with its up-down arrows (udOffset)
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

    // Sets the coefficient text without starting a calculation (the caller shows its own result).
    void SetCoefficientText(const QString& text);

public slots:
    // Reads the coefficient and selects the best pair. A text that is no number or out of range
    // changes nothing; it is reported in a box only while the coefficient edit has no focus
    // (the user is not typing), and the focus goes back to the edit.
    void sbCalcGainClick();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refuse(const QString& text);
    bool FChecking = false;
    bool FClosing = false; // the edit losing the focus to a closing dialog is no leaving
};
