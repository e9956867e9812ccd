#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class tDevice;

// The command console: sends a raw request, or a sensor command in the one-letter CONNECT form of
// a directly attached sensor, and logs the request and the reply as length, text and hexadecimal.
class TfmCommand : public QDialog {
    Q_OBJECT
public:
    // `device` is not owned; without one the buttons do nothing.
    TfmCommand(QWidget* owner, tDevice* device);

    QLineEdit* lbeStr;
    QLineEdit* edStrLen;
    QLineEdit* edStrTO;
    QPushButton* btnSendStr;
    QLineEdit* lbeCmd;
    QLineEdit* edCmdLen;
    QLineEdit* edCmdTO;
    QPushButton* btnSendCmd;
    QPlainTextEdit* mmLog;

    void btnSendStrClick();
    void btnSendCmdClick();

private:
    void Send(const QByteArray& text, const QLineEdit* length, const QLineEdit* timeout);

    tDevice* FDevice;
};

// The console command: the console for `device`, shown modally and freed; nothing without a device.
void ExecuteCommandConsole(QWidget* owner, tDevice* device);
