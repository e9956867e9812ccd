/*
 * Checks delivery through AppBus: what a test posts, from its own thread or from workers, is
 * queued and reaches a receiver only when posted events are processed. Most tests therefore post,
 * call FlushPostedEvents and then compare what a receiver collected. The fixture's Bus is the
 * receiver that is already there, and a receiver made inside a test stands in front of it until
 * destroyed. The last test uses no fixture, so its post finds no receiver at all.
 */
#include "platform/Exception.h"
#include "services/AppBus.h"
#include "services/AppParams.h"
#include "support/UiFixture.h"

#include <QCoreApplication>
#include <QMap>
#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {
class AppBusTest : public tUiFixture {};

TEST(AppBusNumbers, MessagesAreNumberedFromWmApp)
{
    // The values are fixed offsets from WM_APP, 0x8000: 0x8064 is WM_APP + 100, 0x81F4 is WM_APP +
    // 500 and 0x83E9 is WM_APP + 1001. Inserting a message in the middle of a group would shift
    // the ones after it and fail here.
    const QList<QPair<int, int>> numbers = {
        {WM_MEASURE_SEND_ERROR, 0x8064}, {WM_MEASURE_RECV_ERROR, 0x8065}, {WM_MEASURE_PACKET, 0x8066},
        {WM_LINE_MARKER_MOVED, 0x8067},  {WM_STATIC_MARKER_MOVED, 0x8068}, {WM_MARKERS_SYNC, 0x8069},
        {WM_TABLE_COLUMN_CHANGED, 0x806A}, {WM_BY_POINTS_CHANGED, 0x806B}, {WM_SET_SERIAL_NUMBER, 0x806C},
        {WM_SENSOR_TUNING, 0x806D},      {WM_SENSOR_WINDOW_CLOSED, 0x81F4}, {WM_SET_BUSY, 0x81F5},
        {WM_SET_FREQUENCY, 0x83E9},      {WM_SENSOR_DISCONNECTED, 0x83EA},
    };
    for (const auto& [id, value] : numbers)
        EXPECT_EQ(id, value) << AppMessageName(id).toStdString();
    EXPECT_EQ(AppMessageName(WM_SET_BUSY), QStringLiteral("WM_SET_BUSY"));
}

TEST_F(AppBusTest, PostsFromManyThreadsArriveOnceAndInOrder)
{
    constexpr int Threads = 4;
    constexpr int Posts = 1000;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < Posts; ++i)
                AppBus::Post(WM_MEASURE_PACKET, t, i);
        });
    }
    for (std::thread& w : workers)
        w.join();
    // All workers are joined first, so the 4 * 1000 messages are already queued and one flush must
    // deliver them all.
    FlushPostedEvents();

    ASSERT_EQ(Bus.Messages().size(), Threads * Posts);
    QMap<qintptr, qintptr> next;
    for (const tAppMessage& m : Bus.Messages()) {
        // WParam carries the thread and LParam its counter. A missing map entry reads as 0, so a
        // thread's first message must be 0, and a lost, repeated or swapped message breaks the
        // sequence. Order between threads is not checked.
        EXPECT_EQ(m.LParam, next[m.WParam]) << "thread " << m.WParam;
        next[m.WParam] = m.LParam + 1;
    }
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(next[t], Posts);
}

TEST_F(AppBusTest, WindowPayloadThatDiedArrivesNull)
{
    auto* window = new QWidget;
    QWidget alive;
    AppBus::Post({WM_TABLE_COLUMN_CHANGED, 0, 0, {}, window});
    AppBus::Post({WM_SET_SERIAL_NUMBER, 0, 0, QVariant(42), &alive});
    // The window dies between the post and the delivery. The message itself must still arrive,
    // with a null Object instead of a dangling pointer.
    delete window;
    FlushPostedEvents();

    ASSERT_EQ(Bus.Ids(), (QList<int>{WM_TABLE_COLUMN_CHANGED, WM_SET_SERIAL_NUMBER}));
    EXPECT_TRUE(Bus.Messages()[0].Object.isNull());
    EXPECT_EQ(Bus.Messages()[1].Object, &alive);
    EXPECT_EQ(Bus.Messages()[1].Value.toInt(), 42);
}

TEST_F(AppBusTest, NewestReceiverGetsMessagesAndItsQueueDiesWithIt)
{
    {
        // Created after the fixture's Bus, so it is the newest receiver and Bus sees nothing while
        // it lives.
        tAppBusRecorder inner;
        AppBus::Post(WM_SET_BUSY, 0, 1);
        FlushPostedEvents();
        EXPECT_EQ(inner.Ids(), QList<int>{WM_SET_BUSY});
        AppBus::Post(WM_SET_BUSY, 0, 0); // still queued when the receiver goes
    }
    FlushPostedEvents();
    EXPECT_TRUE(Bus.Messages().isEmpty());
    AppBus::Post(WM_MARKERS_SYNC);
    FlushPostedEvents();
    EXPECT_EQ(Bus.Ids(), QList<int>{WM_MARKERS_SYNC}) << "the earlier receiver takes over";
}

TEST_F(AppBusTest, WorkersPostingWhileTheReceiverGoesAreSafe)
{
    constexpr int Threads = 2;
    std::atomic<bool> stop{false};
    std::array<std::atomic<int>, Threads> posted{};
    std::vector<std::thread> workers;
    QList<tAppMessage> innerGot;
    // The handler holds a reference to innerGot, so innerGot is declared first and outlives the
    // receiver.
    auto inner = std::make_unique<tAppBusReceiver>([&innerGot](const tAppMessage& m) { innerGot.append(m); });
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&stop, &posted, t] {
            for (int i = 0; !stop; ++i) {
                AppBus::Post(WM_MEASURE_PACKET, t, i);
                // Counted only after Post returns, so a count of n means that n posts are
                // complete.
                posted[size_t(t)] = i + 1;
            }
        });
    }
    // Each worker posts a while before the receiver goes and a while after it.
    const auto waitForPosts = [&posted](int count) {
        // One deadline covers both workers and keeps a stalled one from hanging the test. Running
        // out of time is not reported here.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (const std::atomic<int>& n : posted)
            while (n < count && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
    };
    waitForPosts(100);
    // Delivers part of the stream to the inner receiver while the workers go on posting, so that
    // innerGot is not empty later.
    QCoreApplication::sendPostedEvents();
    inner.reset();
    const qsizetype gotBeforeGoing = innerGot.size();
    int postedAtGoing = 0;
    for (const std::atomic<int>& n : posted)
        postedAtGoing = std::max(postedAtGoing, n.load());
    // Waiting from the higher count gives every worker at least 100 posts after the receiver went:
    // with counts of 340 and 500, both must reach 600.
    waitForPosts(postedAtGoing + 100);
    stop = true;
    for (std::thread& w : workers)
        w.join();
    FlushPostedEvents();

    EXPECT_EQ(innerGot.size(), gotBeforeGoing) << "nothing reaches a receiver that is gone";
    ASSERT_FALSE(innerGot.isEmpty());
    ASSERT_FALSE(Bus.Messages().isEmpty()) << "the receiver before it takes over";
    // Each receiver sees every worker's posts in order, and none twice: what the gone receiver's
    // queue still held is dropped, never delivered again.
    std::array<qintptr, Threads> next{};
    // The inner list comes first and next is carried over into the second, so the order is also
    // checked across the change of receivers.
    for (const QList<tAppMessage>* got : {static_cast<const QList<tAppMessage>*>(&innerGot), &Bus.Messages()}) {
        for (const tAppMessage& m : *got) {
            ASSERT_EQ(m.Msg, WM_MEASURE_PACKET);
            ASSERT_TRUE(m.WParam >= 0 && m.WParam < Threads);
            // Gaps are allowed, repeats are not. If the inner receiver got 0 to 119 and 120 to 150
            // were dropped with its queue, next is 120: 151 passes, a second 119 fails.
            EXPECT_GE(m.LParam, next[size_t(m.WParam)]) << "thread " << m.WParam;
            next[size_t(m.WParam)] = m.LParam + 1;
        }
    }
    for (int t = 0; t < Threads; ++t)
        EXPECT_LE(next[size_t(t)], posted[size_t(t)].load());
}

TEST_F(AppBusTest, HandlerThatThrowsIsShownAndDeliveryGoesOn)
{
    int delivered = 0;
    tAppBusReceiver receiver([&](const tAppMessage& m) {
        ++delivered;
        if (m.Msg == WM_SENSOR_DISCONNECTED)
            throw Exception(QStringLiteral("Датчик отключен"));
    });
    // The answer has to be queued before the flush, because the error box opens during delivery.
    Prompts.AnswerMessage(mbOK);
    AppBus::Post(WM_SENSOR_DISCONNECTED, 3);
    AppBus::Post(WM_SET_FREQUENCY, 3, 10000);
    FlushPostedEvents();
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(Prompts.MessageTexts(), QStringList{QStringLiteral("Датчик отключен")});
}

TEST(AppBusNoReceiver, MessageIsDroppedAndLogged)
{
    TestDir dir;
    const QStringList oldLine = CommandLine();
    // The log opens its file only when the command line has the switch, so this comes before
    // tLogFile is constructed.
    SetCommandLine({QStringLiteral("/LOG")});
    tLogFile log(dir.Path(QStringLiteral("bus.log")));
    tLogFile* oldLog = Log;
    Log = &log;

    const bool posted = AppBus::Post(WM_MEASURE_PACKET, 7);

    // The global pointer is put back before the local log is destroyed.
    Log = oldLog;
    SetCommandLine(oldLine);
    EXPECT_FALSE(posted);
    EXPECT_TRUE(QString::fromUtf8(dir.Read(QStringLiteral("bus.log"))).contains(QStringLiteral("WM_MEASURE_PACKET (wParam 7, lParam 0) dropped")));
}
} // namespace
