#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// The axis-limits dialog: a low and a high limit of one axis. The caller appends the axis letter
// to the caption, fills both edits and, after OK, reads them back (with the decimal separator
// normalised). OK closes the dialog only with two numbers in the locale's format and low < high;
// otherwise the wrong edit gets the focus, a warning is shown and the dialog stays open.
//
//   TfmLimits fm(this);
//   fm.setWindowTitle(fm.windowTitle() + " X");
//   fm.lbeLow->setText(...); fm.lbeHigh->setText(...);
//   if (Prompts().ExecDialog(fm) == QDialog::Accepted) ...
class TfmLimits : public QDialog {
    Q_OBJECT
public:
    explicit TfmLimits(QWidget* owner = nullptr);

    QLineEdit* lbeLow = nullptr;
    QLineEdit* lbeHigh = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

    // The OK button's check: accepts the dialog when both limits are valid, else warns and
    // leaves it open.
    void bbOKClick();

    // The whole dialog for one axis: caption "Ось " + axis, both limits shown with `format`; on
    // OK the typed limits (separator normalised) replace low and high and true comes back.
    static bool Ask(QWidget* owner, const QString& axis, const QString& format, double& low, double& high);
};
