#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class tValueListEditor;
struct tDeviceInfo;

// The device information window: one tab per device with its INFO fields.
class TfmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfmInfo(QWidget* owner);

    QLabel* imHub;
    QPushButton* bbOk;
    QTabWidget* pcDevice;
    QWidget* ts0;              // hidden template tab
    tValueListEditor* vleHub;  // its value list, whose set-up every device tab copies

    // Adds a tab "ts" + n with the value list "vle" + n (n = the tabs so far, the template
    // included) showing the device's name, version, date, port count and serial number.
    void AddDevicePage(const QString& caption, const tDeviceInfo& info);
};
