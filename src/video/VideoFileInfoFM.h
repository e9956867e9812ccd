#pragma once
#include "video/AviReader.h"

#include <QDialog>

class QPushButton;
class tValueListEditor;

// "Информация о файле ": read-only facts about an open AVI file.
class TfmVideoFileInfo : public QDialog {
    Q_OBJECT
public:
    TfmVideoFileInfo(QWidget* owner, const tAviFileInfo& info, const QString& fileName);

    tValueListEditor* vleData = nullptr;
    QPushButton* bbOK = nullptr;
};

// Minutes, seconds and milliseconds (no leading zeros) of the time of day in a day fraction, the
// hours left out: "nn:ss.z".
QString FormatMinutesSeconds(double days);
