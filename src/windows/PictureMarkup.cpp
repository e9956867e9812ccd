#include "windows/PictureMarkup.h"

namespace {

tPictureMarkupCreator& Creator()
{
    static tPictureMarkupCreator creator;
    return creator;
}

} // namespace

void SetPictureMarkupCreator(tPictureMarkupCreator creator) { Creator() = std::move(creator); }

const tPictureMarkupCreator& FindPictureMarkupCreator() { return Creator(); }
