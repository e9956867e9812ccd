// Every sensor window tiled small, as four windows share a screen: each chart keeps a plot area
// that can be read and each control stays whole, with a read-out shown after a run.
#include "main/TiledWindowsKit.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Plot.h"
#include "windows/MeasureMDIFM.h"

#include <QFontInfo>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>
#include <qcustomplot.h>
#include <algorithm>
#include <set>

using namespace tiled;

namespace {

// A plot area lower or narrower than this shows no curve anyone can read.
constexpr int kReadableField = 40;

class TiledWindowsTest : public tTiledWindowsFixture {};

std::span<const tSensor> kSensors = Sensors();

} // namespace

// Windows of about 1290 × 196 and 960 × 172 of client area (near what four tiled windows get; the
// test below tiles them in a real main window). Every window class is opened from the sensor list, run and clicked on its chart,
// so its read-out is shown as after a real run.
TEST_F(TiledWindowsTest, EveryWindowKeepsReadableChartsAndWholeControlsWhenTiledSmall)
{
    auto main = OpenEveryClass(QSize(1600, 1000));
    const std::vector<TfmMeasureMDI*>& windows = FWindows;

    for (const QSize client : {QSize(1290, 196), QSize(960, 172)}) {
        for (size_t i = 0; i < windows.size(); ++i) {
            TfmMeasureMDI* w = windows[i];
            SCOPED_TRACE(QStringLiteral("%1 (%2) at %3x%4")
                             .arg(QLatin1String(kSensors[i].Class), QLatin1String(kSensors[i].Code))
                             .arg(client.width())
                             .arg(client.height())
                             .toStdString());
            auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
            ASSERT_NE(sub, nullptr);
            sub->showNormal();
            sub->resize(client + (sub->size() - w->size()));
            QCoreApplication::processEvents();
            ASSERT_EQ(w->size(), client);
            if (chart::Plot* plot = FirstShownPlot(w)) {
                plot->replotNow();
                const QPoint centre = plot->fieldRect().center();
                QTest::mouseClick(plot->customPlot(), Qt::LeftButton, {}, centre);
            }
            // The read-out shown re-lays the bar, then the window below it.
            Settle();
            QStringList faults;
            CollectFaults(w, Name(w), faults, kReadableField);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        }
    }
    EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
}


// Four windows tiled by the program's own command in a real main window of 1280 × 800 and of
// 1600 × 1000 (menus, tool bar, sensor list and status bar taking their room), and windows left at
// sizes between those of a tile and the designed one: every chart keeps a plot area that can be
// read and every control stays whole, with a marker set so the read-out shows.
TEST_F(TiledWindowsTest, EveryWindowKeepsReadableChartsWhenFourAreTiledInARealMainWindow)
{
    auto main = OpenEveryClass(QSize(1280, 800));
    const std::vector<TfmMeasureMDI*>& windows = FWindows;
    ASSERT_EQ(windows.size(), kSensors.size());

    std::set<std::pair<int, int>> tiles;
    for (const QSize screen : {QSize(1280, 800), QSize(1600, 1000)}) {
        main->resize(screen);
        QCoreApplication::processEvents();
        for (size_t next = 0; next < windows.size(); next += 4) {
            // Always four: the last ones with some before them.
            const size_t first = std::min(next, windows.size() - 4);
            const std::vector<TfmMeasureMDI*> four(windows.begin() + first, windows.begin() + first + 4);
            ShowOnly(*main, four);
            main->acWindowTileHorizontal->Execute();
            QCoreApplication::processEvents();
            for (size_t i = first; i < first + four.size(); ++i) {
                TfmMeasureMDI* w = windows[i];
                tiles.insert({w->width(), w->height()});
                SCOPED_TRACE(Trace(kSensors[i].Class, kSensors[i].Code, w->size()).toStdString());
                ReadAtMarker(w);
                QStringList faults;
                CollectFaults(w, Name(w), faults, kReadableField);
                EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
            }
        }
    }
    // The tiles are those of four windows one above the other, lower than the designed window.
    for (const auto& [width, height] : tiles) {
        EXPECT_GT(width, 900);
        EXPECT_LT(height, 320);
    }

    // A window dragged to a size between a tile and the designed one; the light gates' window,
    // whose four charts stand one above the other when it is not low, also just above that.
    const struct {
        QSize Client;
        const char* OnlyClass;
    } between[] = {{{1000, 230}, nullptr}, {{640, 270}, nullptr}, {{600, 320}, "TfmR756"}, {{600, 360}, "TfmR756"},
                   {{600, 400}, nullptr},  {{600, 430}, nullptr}};
    for (size_t i = 0; i < windows.size(); ++i) {
        TfmMeasureMDI* w = windows[i];
        ShowOnly(*main, {w});
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(sub, nullptr);
        for (const auto& [client, onlyClass] : between) {
            if (onlyClass && qstrcmp(onlyClass, kSensors[i].Class) != 0)
                continue;
            SCOPED_TRACE(Trace(kSensors[i].Class, kSensors[i].Code, client).toStdString());
            sub->resize(client + (sub->size() - w->size()));
            QCoreApplication::processEvents();
            ASSERT_EQ(w->size(), client);
            ReadAtMarker(w);
            QStringList faults;
            CollectFaults(w, Name(w), faults, kReadableField);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        }
    }
    EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
}

namespace {

// What a window looks like at one size: its control bar's height, the font of every control shown
// in the bar, the sizes of its splitters and the plot area of every chart shown.
struct tLook {
    int Bar = 0;
    QStringList Fonts;
    QStringList Splitters;
    QStringList Fields;
    bool operator==(const tLook&) const = default;
};

tLook LookOf(TfmMeasureMDI* w)
{
    tLook look;
    look.Bar = w->cbMDI->height();
    for (QWidget* c : w->cbMDI->findChildren<QWidget*>())
        if (c->isVisibleTo(w->cbMDI) && !c->isWindow())
            look.Fonts << QStringLiteral("%1 %2px%3").arg(Name(c)).arg(QFontInfo(c->font()).pixelSize()).arg(c->font().bold() ? " bold" : "");
    for (QSplitter* splitter : w->findChildren<QSplitter*>()) {
        QStringList sizes;
        for (int size : splitter->sizes())
            sizes << QString::number(size);
        look.Splitters << QStringLiteral("%1 %2 [%3]").arg(Name(splitter), splitter->orientation() == Qt::Vertical ? "upright" : "side by side", sizes.join(u','));
    }
    for (chart::Plot* plot : w->findChildren<chart::Plot*>())
        if (plot->isVisibleTo(w)) {
            plot->replotNow();
            const QRect field = plot->customPlot()->axisRect()->rect();
            look.Fields << QStringLiteral("%1 %2x%3").arg(Name(plot)).arg(field.width()).arg(field.height());
        }
    return look;
}

std::string Describe(const tLook& look)
{
    return QStringLiteral("bar %1 px\n  fonts: %2\n  splitters: %3\n  plot areas: %4")
        .arg(look.Bar)
        .arg(look.Fonts.join(QStringLiteral(", ")), look.Splitters.join(QStringLiteral(", ")), look.Fields.join(QStringLiteral(", ")))
        .toStdString();
}

} // namespace

// A window that has been tiled small (every window the sensor list opens is) looks at its normal
// size and maximised exactly as one that never was: the same fonts in its control bar, the same
// bar height, the same splitter sizes and plot areas.
TEST_F(TiledWindowsTest, AWindowTiledSmallAndBackLooksAsOneNeverTiled)
{
    auto main = OpenEveryClass(QSize(1600, 1000));
    ASSERT_EQ(FWindows.size(), kSensors.size());
    const QSize normal(1000, 700);

    // Opened again from its row, each window comes at its designed size and has never been low;
    // a short run gives its charts points.
    ShowOnly(*main, {});
    for (int row = 0; row < int(kSensors.size()); ++row)
        main->lvSensors->topLevelItem(row)->setCheckState(0, Qt::Unchecked);
    FlushPostedEvents();
    for (int row = 0; row < int(kSensors.size()); ++row)
        main->lvSensors->topLevelItem(row)->setCheckState(0, Qt::Checked);
    FlushPostedEvents();
    std::vector<TfmMeasureMDI*> windows;
    for (int row = 0; row < int(kSensors.size()); ++row) {
        auto* w = qobject_cast<TfmMeasureMDI*>(main->FindSensorWindow(row));
        ASSERT_NE(w, nullptr) << kSensors[row].Code;
        ASSERT_GE(w->height(), 320) << kSensors[row].Code;
        windows.push_back(w);
    }
    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    WaitUntil([&] { return std::all_of(windows.begin(), windows.end(), HasPoints); }, 5000, main.get());
    main->acMeasureStop->Execute();
    FlushPostedEvents();

    // Each look is taken once the window has laid itself out for its new size.
    const auto settle = Settle;
    const auto atNormal = [&](TfmMeasureMDI* w) {
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        sub->showNormal();
        sub->resize(normal + (sub->size() - w->size()));
        settle();
        EXPECT_EQ(w->size(), normal);
        return LookOf(w);
    };
    const auto maximised = [&](TfmMeasureMDI* w) {
        qobject_cast<QMdiSubWindow*>(w->parentWidget())->showMaximized();
        settle();
        return LookOf(w);
    };

    // A marker set in every window, so its read-out shows (a marker of one window may move those of
    // others: all are set before any look is taken).
    for (TfmMeasureMDI* w : windows) {
        ShowOnly(*main, {w});
        atNormal(w);
        ReadAtMarker(w);
    }
    // Every window's look before any of them is tiled (tiling one tiles three others with it).
    std::vector<std::pair<tLook, tLook>> never;
    for (TfmMeasureMDI* w : windows) {
        ShowOnly(*main, {w});
        const tLook normalLook = atNormal(w);
        never.emplace_back(normalLook, maximised(w));
    }

    for (size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("%1 (%2)").arg(QLatin1String(kSensors[i].Class), QLatin1String(kSensors[i].Code)).toStdString());
        TfmMeasureMDI* w = windows[i];
        // Tiled with three others by the program's command, then given its size back.
        std::vector<TfmMeasureMDI*> four{w};
        for (size_t k = 1; k < 4; ++k)
            four.push_back(windows[(i + k) % windows.size()]);
        ShowOnly(*main, four);
        main->acWindowTileHorizontal->Execute();
        QCoreApplication::processEvents();
        ASSERT_LT(w->height(), 320);

        ShowOnly(*main, {w});
        const tLook back = atNormal(w);
        EXPECT_EQ(back, never[i].first) << "never low: " << Describe(never[i].first) << "\nafter a tile: " << Describe(back);
        const tLook backMaximised = maximised(w);
        EXPECT_EQ(backMaximised, never[i].second)
            << "never low: " << Describe(never[i].second) << "\nafter a tile: " << Describe(backMaximised);
    }
    EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
}
