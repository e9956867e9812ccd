#pragma once
#include "video/DeviceFormats.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QPushButton;

// The property page of a capture device or a compressor: one row per setting (a number, a switch
// or a choice); OK keeps what the user set.
class TfmVideoProperties : public QDialog {
    Q_OBJECT
public:
    TfmVideoProperties(QWidget* parent, const QString& caption, std::vector<tDeviceControl> items);
    // The settings with the values the editors show.
    std::vector<tDeviceControl> Items() const;

    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

private:
    std::vector<tDeviceControl> FItems;
    std::vector<QWidget*> FEditors;
};

// The stream-format page of the capture pin: size, rate and pixel format in one list.
class TfmCapturePin : public QDialog {
    Q_OBJECT
public:
    // Selects the entry of `current`'s size, rate and pixel format; a `current` the list lacks is
    // put first and selected, so OK alone never changes the format.
    TfmCapturePin(QWidget* parent, const QString& caption, std::vector<tFormatChoice> choices,
                  const tCaptureFormat& current);
    // The selected format; empty when the list is empty.
    tCaptureFormat Format() const;

    QComboBox* cbFormat = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

private:
    std::vector<tFormatChoice> FChoices;
};
