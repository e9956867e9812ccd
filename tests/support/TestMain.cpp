#include "device/DeviceEnum.h"
#include "services/Application.h"
#include "services/UiPrompts.h"
#include "support/FakePrompts.h"

#include <gtest/gtest.h>

// One main for every test program: widgets need an application, and tests never need a display
// of their own.
// The application is the program's own, so exceptions escaping handlers are shown through the
// prompts; the prompts installed here have no script, so any box a test did not expect fails it
// instead of blocking.
int main(int argc, char** argv)
{
    // A test that needs a real display for a process of its own names its platform.
    const QByteArray platform = qgetenv("VELTRANA_TEST_QPA");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    ::testing::InitGoogleTest(&argc, argv);
    tApplication app(argc, argv);
    // Discovery probes only the simulated hubs a test names: the machine's own serial ports are
    // no test's business, and probing them makes parallel tests wait on each other's locks.
    SetSerialPortProvider([] { return ParseExtraPorts(qEnvironmentVariable("VELTRANA_EXTRA_PORTS")); });
    tFakePrompts strict;
    tScopedPrompts use(strict);
    return RUN_ALL_TESTS();
}
