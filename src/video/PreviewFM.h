#pragma once
#include "windows/FramePreview.h"

#include <QDialog>
#include <memory>

class QFrame;
class TdxCaptureManager;

// "Предпросмотр": a live picture of a camera from which the caller takes a photo after the user
// closes the window. With several cameras it first asks for one (TfmVideoSelect).
class TfmPreview : public QDialog, public IFramePreview {
    Q_OBJECT
public:
    // Builds the preview or throws Exception ("Пользователь отказался от вставки фото." when there
    // is no camera or the user declines one); the capture manager is freed on any failure.
    explicit TfmPreview(QWidget* owner);
    ~TfmPreview() override;

    int Exec() override;
    int GetFrame(QImage& frame) override;

    TdxCaptureManager* CaptureManager() const { return FCaptureManager.get(); }

    QFrame* pnPreview = nullptr;

private:
    std::unique_ptr<TdxCaptureManager> FCaptureManager;
};

// "Источник": the chooser of the camera; the caller fills cbSource.
class QComboBox;
class QLabel;
class QPushButton;
class TfmVideoSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfmVideoSelect(QWidget* owner);

    QLabel* lbSource = nullptr;
    QComboBox* cbSource = nullptr;
    QFrame* bvSeparator = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
};
