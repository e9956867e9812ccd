#pragma once
#include <QImage>
#include <functional>
#include <memory>

class QWidget;

// A modal live camera picture from which a frame is taken (the report's photo when no camera
// window is open). The video layer sits beside the windows that use it, so they reach it through
// this interface and a creator the application installs.
class IFramePreview {
public:
    virtual ~IFramePreview() = default;
    // Shows the preview modally until the user closes it.
    virtual int Exec() = 0;
    // The latest frame; 0 on success, negative with an empty frame otherwise.
    virtual int GetFrame(QImage& frame) = 0;
};

// Makes a preview for `owner`; throws when there is nothing to preview or the user declines.
using tFramePreviewCreator = std::function<std::unique_ptr<IFramePreview>(QWidget* owner)>;

// Installs the creator (an empty one removes it).
void SetFramePreviewCreator(tFramePreviewCreator creator);
// The installed creator; empty when none is installed.
const tFramePreviewCreator& FindFramePreviewCreator();
