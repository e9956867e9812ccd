/*
 * Keeps one process-wide creator in a function-local static, built on first use and shared by both
 * functions.
 */
#include "windows/FramePreview.h"

namespace {

tFramePreviewCreator& Creator()
{
    static tFramePreviewCreator creator;
    return creator;
}

} // namespace

void SetFramePreviewCreator(tFramePreviewCreator creator) { Creator() = std::move(creator); }

const tFramePreviewCreator& FindFramePreviewCreator() { return Creator(); }
