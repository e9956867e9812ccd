// Every sensor window tiled small, as four windows share a screen: each chart keeps a plot area
// that can be read and each control stays whole, with a read-out shown after a run.
#include "main/HubMainFixture.h"
#include "hubsim/ModelTables.h"
#include "main/SensorFactory.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "windows/MeasureMDIFM.h"
#include "windows/SensorWindowRegistry.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <qcustomplot.h>
#include <algorithm>
#include <set>

namespace {

// A plot area lower or narrower than this shows no curve anyone can read.
constexpr int kReadableField = 40;

QString Name(const QWidget* w)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return name;
}

QString Rect(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Widgets whose insides are Qt's own: checked as one control.
bool IsControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QSplitterHandle*>(w);
}

// Placed by its parent's layout (or a splitter): a widget outside one floats over the others on
// purpose (the marker button on the chart's corner, labels set in a status bar).
bool IsLaidOut(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (qobject_cast<const QSplitter*>(parent) || qobject_cast<const QToolBar*>(parent))
        return true;
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget*>(w)) >= 0;
}

// What the user would find wrong in `parent` and below it.
void CollectFaults(QWidget* parent, const QString& path, QStringList& faults)
{
    QList<QWidget*> shown;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && w->isVisibleTo(parent))
            shown << w;
    }
    for (QWidget* w : shown) {
        const QString name = path + u'/' + Name(w);
        if (!parent->rect().contains(w->geometry()))
            faults << QStringLiteral("%1 (%2) is cut by its parent (%3)").arg(name, Rect(w->geometry()), Rect(parent->rect()));
        if (auto* plot = qobject_cast<chart::Plot*>(w)) {
            plot->replotNow();
            const QRect field = plot->customPlot()->axisRect()->rect();
            if (field.height() < kReadableField || field.width() < kReadableField)
                faults << QStringLiteral("%1 (%2) has a plot area of %3x%4").arg(name, Rect(plot->geometry())).arg(field.width()).arg(field.height());
            continue;
        }
        if (IsControl(w)) {
            // What a layout leaves it at the least: a minimum of its own where it has one.
            QSize least = w->minimumSizeHint();
            if (w->minimumWidth() > 0)
                least.setWidth(w->minimumWidth());
            if (w->minimumHeight() > 0)
                least.setHeight(w->minimumHeight());
            const bool label = qobject_cast<QLabel*>(w) != nullptr;
            // A label may be narrower than its text where it elides; no control is lower than it needs.
            if (least.isValid() && (w->height() < least.height() || (!label && w->width() < least.width())))
                faults << QStringLiteral("%1 (%2) is squeezed below %3x%4").arg(name, Rect(w->geometry())).arg(least.width()).arg(least.height());
            continue;
        }
        CollectFaults(w, name, faults);
    }
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            if (IsLaidOut(shown[i]) && IsLaidOut(shown[j]) && shown[i]->geometry().intersects(shown[j]->geometry()))
                faults << QStringLiteral("%1 (%2) and %3 (%4) overlap in %5")
                              .arg(Name(shown[i]), Rect(shown[i]->geometry()), Name(shown[j]), Rect(shown[j]->geometry()), path);
    if (auto* bar = qobject_cast<QToolBar*>(parent))
        if (QWidget* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button")); more && more->isVisibleTo(bar))
            faults << path + QStringLiteral(" hides buttons behind its extension arrow");
}

// The first chart the user sees, for a click that shows the read-out.
chart::Plot* FirstShownPlot(QWidget* w)
{
    for (chart::Plot* plot : w->findChildren<chart::Plot*>())
        if (plot->isVisibleTo(w))
            return plot;
    return nullptr;
}

bool HasPoints(const TfmMeasureMDI* w)
{
    for (const chart::Plot* plot : w->findChildren<chart::Plot*>())
        for (const auto& series : plot->seriesList())
            if (series->count() > 2)
                return true;
    return false;
}

class TiledWindowsTest : public tHubMainFixture {
protected:
    // A main window of `screen` size on hubs holding a sensor of every window class, after a short
    // run that gives every chart points to read; FWindows holds the windows in table order.
    std::unique_ptr<TfmMain> OpenEveryClass(QSize screen);
    std::vector<TfmMeasureMDI*> FWindows;
};

// One code of every window class the factory opens. D657 opens its own window only behind a hub
// of another name; N065 without a point in its date. The multi-sensor device (ZZ57) opens the
// window of its active sensor, one of these classes.
struct tSensor {
    const char* Code;
    const char* Class;
};
const tSensor kSensors[] = {
    {"Q717", "TfmQ717"},   {"Q713", "TfmQ713"},     {"R756", "TfmR756"},        {"R757", "TfmR757"},
    {"R753", "TfmR753"},   {"D757", "TfmD757"},     {"W757", "TfmW757"},        {"V253", "TfmDatSensor"},
    {"R973", "TfmR973"},   {"V973", "TfmV9X3"},     {"Z973", "TfmZ973"},
    {"J057", "TfmJ057"},   {"L357", "TfmL357"},     {"V677", "TfmV6XX"},        {"N065", "TfmN065"},
    {"V333", "TfmV333"},   {"Z353", "TfmZ353"},     {"J857", "TfmJ857V2"},      {"Z357", "TfmZ357"},
    {"Z757", "TfmZ757"},   {"J657", "TfmJ657"},     {"R957", "TfmR957"},        {"Y757", "TfmY757"},
    {"FQ57", "TfmFQ57"},   {"D687", "TfmD687"},     {"D357", "TfmD357"},        {"G753", "TfmG753"},
    {"S357", "TfmS357"},   {"S957", "TfmS957"},     {"S857", "TfmS857"},        {"S853", "TfmS853"},
    {"Q657", "TfmQ657"},   {"R657", "TfmR657"},     {"H755", "TfmH755"},        {"G757", "TfmG757"},
    {"N757", "TfmN757"},   {"N756", "TfmN756"},     {"N777", "TfmN777"},        {"J757", "TfmJ757"},
    {"J357", "TfmJ357"},   {"V657", "TfmV657"},     {"V653", "TfmV653"},        {"R357", "TfmR357"},
    {"D957", "TfmD957"},   {"V957", "TfmV957"},     {"V997", "TfmV997"},        {"J853", "TfmJ853"},
    {"J833", "TfmJ833"},   {"O757", "TfmO757"},     {"E757", "TfmE757"},        {"Q053", "TfmQ053"},
    {"Q057", "TfmQ057"},   {"R057", "TfmR057"},     {"S977", "TfmS977"},        {"O753", "TfmV353"},
    {"D953", "TfmMagnetSensor"}, {"S353", "TfmDatAMeasureMDI"}, {"Q753", "TfmQ753"}, {"N687", "TfmN68X"},
    {"N688", "TfmN688"},   {"N682", "TfmN682"},     {"Q857", "TfmQ857"},        {"R077", "TfmR077"},
    {"X999", "TfmUnknown"}, {"D657", "TfmD657"},
};

// Sets the window's moving marker by a click on its first chart, so its read-out shows, and a
// second click elsewhere, as a user reads a curve; then lets the bar and the window re-lay.
void ReadAtMarker(TfmMeasureMDI* w)
{
    if (chart::Plot* plot = FirstShownPlot(w)) {
        plot->replotNow();
        const QRect field = plot->fieldRect();
        QTest::mouseClick(plot->customPlot(), Qt::LeftButton, {}, field.center());
        FlushPostedEvents();
        QCoreApplication::processEvents();
        plot->replotNow();
        const QRect moved = plot->fieldRect();
        QTest::mouseClick(plot->customPlot(), Qt::LeftButton, {}, QPoint(moved.left() + moved.width() / 3, moved.center().y()));
    }
    for (int round = 0; round < 3; ++round) {
        FlushPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

std::unique_ptr<TfmMain> TiledWindowsTest::OpenEveryClass(QSize screen)
{
    QList<QByteArray> codes;
    for (const tSensor& s : kSensors)
        codes << s.Code;
    std::vector<hubsim::tHubConfig> hubs = FourPortHubs(codes, 100000);
    // The last hub holds D657, whose own window opens behind a hub other than the acquisition one.
    hubs.back().Name = "OtherHub";
    // The turbidity sensor is set up already, so the run starts.
    for (hubsim::tHubConfig& hub : hubs)
        for (hubsim::tPortConfig& port : hub.Ports)
            if (port.Model == "N065") {
                EXPECT_TRUE(hubsim::AddKeyEntry(port, "READY", "2"));
            }
    auto main = ConnectTo(hubs);
    main->resize(screen);
    ShowConnected(*main);

    std::vector<TfmMeasureMDI*>& windows = FWindows;
    windows.clear();
    std::set<QString> opened;
    for (int row = 0; row < int(std::size(kSensors)); ++row) {
        auto* w = qobject_cast<TfmMeasureMDI*>(main->FindSensorWindow(row));
        if (!w) {
            ADD_FAILURE() << kSensors[row].Code << " has no window";
            return main;
        }
        EXPECT_STREQ(w->metaObject()->className(), kSensors[row].Class) << kSensors[row].Code;
        windows.push_back(w);
        opened.insert(QString::fromLatin1(w->metaObject()->className()));
    }
    // Each class the program can make is here: a new one needs its row above.
    for (const QString& name : SensorWindowClassNames()) {
        if (name != QStringLiteral("TfmCalibratedSensor") && name != QStringLiteral("TfmMeasureMDI")) {
            EXPECT_TRUE(opened.count(name)) << name.toStdString() << " is not opened by any code of this test";
        }
    }

    // A short run gives every chart points to read.
    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    // Windows that wait for a trigger may plot nothing; the others get a few points.
    WaitUntil([&] { return std::all_of(windows.begin(), windows.end(), HasPoints); }, 5000, main.get());
    main->acMeasureStop->Execute();
    FlushPostedEvents();

    return main;
}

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
            for (int round = 0; round < 3; ++round) {
                FlushPostedEvents();
                QCoreApplication::processEvents();
            }
            QStringList faults;
            CollectFaults(w, Name(w), faults);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        }
    }
    EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
}

namespace {

// Shows only the windows of `shown` (and their frames) in the main window's area: the tile
// command arranges the shown ones.
void ShowOnly(TfmMain& main, const std::vector<TfmMeasureMDI*>& shown)
{
    for (QMdiSubWindow* sub : main.ClientArea()->subWindowList()) {
        const bool keep = std::find(shown.begin(), shown.end(), sub->widget()) != shown.end();
        if (sub->isMaximized())
            sub->showNormal();
        sub->setVisible(keep);
    }
    QCoreApplication::processEvents();
}

QString Trace(const char* cls, const char* code, QSize client)
{
    return QStringLiteral("%1 (%2) at %3x%4").arg(QLatin1String(cls), QLatin1String(code)).arg(client.width()).arg(client.height());
}

} // namespace

// Four windows tiled by the program's own command in a real main window of 1280 × 800 and of
// 1600 × 1000 (menus, tool bar, sensor list and status bar taking their room), and windows left at
// sizes between those of a tile and the designed one: every chart keeps a plot area that can be
// read and every control stays whole, with a marker set so the read-out shows.
TEST_F(TiledWindowsTest, EveryWindowKeepsReadableChartsWhenFourAreTiledInARealMainWindow)
{
    auto main = OpenEveryClass(QSize(1280, 800));
    const std::vector<TfmMeasureMDI*>& windows = FWindows;
    ASSERT_EQ(windows.size(), std::size(kSensors));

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
                CollectFaults(w, Name(w), faults);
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
            CollectFaults(w, Name(w), faults);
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
    ASSERT_EQ(FWindows.size(), std::size(kSensors));
    const QSize normal(1000, 700);

    // Opened again from its row, each window comes at its designed size and has never been low;
    // a short run gives its charts points.
    ShowOnly(*main, {});
    for (int row = 0; row < int(std::size(kSensors)); ++row)
        main->lvSensors->topLevelItem(row)->setCheckState(0, Qt::Unchecked);
    FlushPostedEvents();
    for (int row = 0; row < int(std::size(kSensors)); ++row)
        main->lvSensors->topLevelItem(row)->setCheckState(0, Qt::Checked);
    FlushPostedEvents();
    std::vector<TfmMeasureMDI*> windows;
    for (int row = 0; row < int(std::size(kSensors)); ++row) {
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
    const auto settle = [] {
        for (int round = 0; round < 3; ++round) {
            FlushPostedEvents();
            QCoreApplication::processEvents();
        }
    };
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
