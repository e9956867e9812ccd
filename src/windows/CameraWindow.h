#pragma once

class QImage;
class QLabel;
class QString;
class tIniFile;

// The camera window as the processing and report windows see it. The main window finds the open
// one (its MDI child of Tag -1) through IMainServices::CameraWindow().
class ICameraWindow {
public:
    virtual ~ICameraWindow() = default;
    // The current frame (of the live picture, a video or a still); false when there is none.
    virtual bool GetFrame(QImage& Frame) = 0;
    // Keeps Label filled with the live frame until DetachImage, or until the label is destroyed.
    virtual void AttachImage(QLabel* Label) = 0;
    virtual void DetachImage() = 0;
    // Writes the camera's sensor entry of an experiment scenario into Section.
    virtual void SaveExperiment(tIniFile& Ini, const QString& Section) = 0;
};
