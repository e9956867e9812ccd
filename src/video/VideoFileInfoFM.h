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
