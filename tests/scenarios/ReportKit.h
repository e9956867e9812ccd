#pragma once
// What the report tests share: the pictures a document holds, and a camera window and a live
// preview a test scripts.
#include "windows/CameraWindow.h"
#include "windows/FramePreview.h"
#include "windows/MDIFM.h"

#include <QImage>
#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

// Every picture of the document, in text order.
inline QList<QImage> DocumentImages(const QTextDocument& document)
{
    QList<QImage> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QImage image = document.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()))
                                     .value<QImage>()
                                     .convertToFormat(QImage::Format_RGB32);
            for (int i = 0; i < it.fragment().length(); ++i)
                images << image;
        }
    return images;
}

inline QList<int> ImageWidths(const QTextDocument& document)
{
    QList<int> widths;
    for (const QImage& image : DocumentImages(document))
        widths << image.width();
    return widths;
}

// A camera window (Tag -1) whose current frame the test sets; a null frame means none.
class tReportCamera : public TfmMDI, public ICameraWindow {
public:
    explicit tReportCamera(IMainServices* main) : TfmMDI(main) { SetTag(-1); }
    QImage Frame;
    bool GetFrame(QImage& frame) override
    {
        if (Frame.isNull())
            return false;
        frame = Frame;
        return true;
    }
    void AttachImage(QLabel*) override {}
    void DetachImage() override {}
    void SaveExperiment(tIniFile&, const QString&) override {}
};

// A live preview that hands over `Frame` once the user closed it.
class tReportPreview : public IFramePreview {
public:
    explicit tReportPreview(QImage frame, int* shown) : FFrame(std::move(frame)), FShown(shown) {}
    int Exec() override
    {
        ++*FShown;
        return 0;
    }
    int GetFrame(QImage& frame) override
    {
        frame = FFrame;
        return FFrame.isNull() ? -1 : 0;
    }

private:
    QImage FFrame;
    int* FShown;
};

// Installs a preview creator for one test and removes it afterwards.
class tScopedPreview {
public:
    explicit tScopedPreview(tFramePreviewCreator creator) { SetFramePreviewCreator(std::move(creator)); }
    ~tScopedPreview() { SetFramePreviewCreator({}); }
};

// A picture of one colour.
inline QImage Filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}
