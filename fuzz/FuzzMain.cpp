#include "FuzzTargets.h"

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

// One libFuzzer program per target; the target's name comes from the build.
namespace {
void (*Target)(const uint8_t*, size_t) = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Tables and settings use Qt's core classes, which want an application object; rich text
    // documents want fonts, and the calibration dialog and the processing window are widgets,
    // hence a widget application on the window-less platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::unique_ptr<QApplication> app(new QApplication(*argc, *argv));
    for (const tFuzzTarget& t : FuzzTargets())
        if (std::strcmp(t.Name, VELTRANA_FUZZ_TARGET) == 0)
            Target = t.Run;
    if (!Target)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Target(data, size);
    return 0;
}
