#pragma once
#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;
class QToolButton;
class tDevice;

// The firmware dialog: which open device to update and from which S-record file.
class TfmFirmwareUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TfmFirmwareUpdate(QWidget* owner);

    QComboBox* cbDevices;
    QLineEdit* edFileName;
    QToolButton* sbFile;

    // Picks the file with the open dialog and puts its name into edFileName.
    void sbFileClick();
};

// The firmware update command: asks for the device and the file, loads the file into BOARD_MEM,
// writes "firmware.inc" and sends the image to the device with a progress window, ending with
// the one-byte block at address -1. Every command of the program is suspended meanwhile, since
// the update keeps events flowing. The file is read on a thread of its own, so the windows go on
// repainting however large it is; a read that takes a while shows a window ("Подождите...")
// whose close box, confirmed, stops it with nothing sent (EAbort). Throws Exception on a file
// error or on "Boot failed."; a run that skipped refused blocks ends with a warning, so a partly
// written device is not taken for an updated one.
void RunFirmwareUpdate(QWidget* owner, const std::vector<tDevice*>& devices);
