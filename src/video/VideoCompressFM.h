#pragma once
#include <QDialog>
#include <QString>

class QListWidget;
class QPushButton;

// What the compressor dialog's settings button asks of its owner (the camera window): make the
// compressor current and open its settings.
class ICompressorOwner {
public:
    virtual ~ICompressorOwner() = default;
    virtual void ConfigureCompressor(const QString& name) = 0;
};

// "Параметры сжатия": the chooser of the video compressor for recordings. The owner fills
// lbVideoCompress ("Отсутствует" first) and keeps an item selected.
class TfmVideoCompress : public QDialog {
    Q_OBJECT
public:
    explicit TfmVideoCompress(QWidget* owner);

    // The selected item's text; throws Exception with nothing selected.
    QString GetCompressorName() const;
    // Passes the selected name to an owner that is an ICompressorOwner; nothing for any other.
    void bbParamsClick();

    QListWidget* lbVideoCompress = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
    QPushButton* bbParams = nullptr;
};
