#pragma once
#include "services/AppBus.h"
#include "services/LogFile.h"
#include "services/UiPrompts.h"
#include "support/FakePrompts.h"
#include "support/TestDir.h"
#include "support/UiHelpers.h"

#include <QChar>
#include <QList>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Records every application message delivered on the GUI thread.
class tAppBusRecorder : public tAppBusReceiver {
public:
    tAppBusRecorder() : tAppBusReceiver([this](const tAppMessage& m) { FMessages.append(m); }) {}
    const QList<tAppMessage>& Messages() const { return FMessages; }
    QList<int> Ids() const;
    void Clear() { FMessages.clear(); }

private:
    QList<tAppMessage> FMessages;
};

// The fixture of every widget test: scripted prompts (installed), a recorder of application
// messages, a temporary VELTRANA_HOME, a log switched on into that folder, and '.' as the decimal
// separator. Everything is put back afterwards; scripted answers left unused fail the test.
//
//   class MyTest : public tUiFixture {};
//   TEST_F(MyTest, ...) { Prompts.AnswerMessage(mbOK); ...; EXPECT_TRUE(LogText().contains("...")); }
class tUiFixture : public ::testing::Test {
protected:
    tUiFixture();
    ~tUiFixture() override;
    void TearDown() override;

    // Everything the log got so far.
    QString LogText() const;

    TestDir Home;
    tFakePrompts Prompts;
    tAppBusRecorder Bus;

private:
    tScopedPrompts FUsePrompts{Prompts};
    QByteArray FOldHome;
    bool FHadHome;
    QStringList FOldCommandLine;
    tLogFile* FOldLog;
    std::unique_ptr<tLogFile> FLog;
    QChar FOldSeparator;
};
