/*
 * Keeps the single creator of the set-up editor in a function-local static, which starts empty
 * until one is installed.
 */
#include "windows/ProcessSetupEditor.h"

namespace {

tProcessSetupEditorCreator& Creator()
{
    static tProcessSetupEditorCreator creator;
    return creator;
}

} // namespace

void SetProcessSetupEditorCreator(tProcessSetupEditorCreator creator) { Creator() = std::move(creator); }

const tProcessSetupEditorCreator& FindProcessSetupEditorCreator() { return Creator(); }
