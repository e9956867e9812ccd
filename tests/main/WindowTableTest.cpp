// Every window class alone in the main window, as most users see it: at start-up with one sensor
// (the window filling the area), maximised, and after "Каскад", on the screens schools have. Each
// window arranges and sizes its charts as tests/fixtures/window-figures.txt holds (what the windows
// gave before their arrangement was chosen by readability): a window whose charts could all be
// read as built keeps them so.
#include "main/TiledWindowsKit.h"
#include "support/TestDir.h"
#include "windows/MeasureMDIFM.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextStream>
#include <cstdlib>
#include <limits>

using namespace tiled;

namespace {

// Sizes vary by this much from run to run of the same code: an axis scaled to the run's data may
// take tick labels a digit wider (a plot area 4 pixels narrower was seen once in seven runs).
constexpr int kRunToRun = 4;
// The most the control bar's rows give back to the charts, or take from a window sized by its
// contents, since the bar takes the fewest pixels of rows its bands allow (6 seen here).
constexpr int kBarGives = 8;

// What one window showed: its client size and its charts, in the fixture's form
// "screen state code WxH name:x,y,WxH:fieldW,fieldH:cut ..." (one line).
struct tWindowFigures {
    QSize Client;
    std::vector<tChartPlace> Charts;
};

QString Line(const QString& key, const tWindowFigures& f)
{
    QStringList fields{key, QStringLiteral("%1x%2").arg(f.Client.width()).arg(f.Client.height())};
    for (const tChartPlace& c : f.Charts)
        fields << QStringLiteral("%1:%2,%3,%4x%5:%6,%7:%8")
                      .arg(c.Name)
                      .arg(c.Geometry.x())
                      .arg(c.Geometry.y())
                      .arg(c.Geometry.width())
                      .arg(c.Geometry.height())
                      .arg(c.Field.width())
                      .arg(c.Field.height())
                      .arg(c.CutCaptions);
    return fields.join(u' ');
}

QSize SizeOf(const QString& text)
{
    const QStringList wh = text.split(u'x');
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

QMap<QString, tWindowFigures> ReadFigures()
{
    QMap<QString, tWindowFigures> figures;
    QFile file(FixturePath(QStringLiteral("window-figures.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return figures;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 4 || line.startsWith(u'#'))
            continue;
        tWindowFigures f;
        f.Client = SizeOf(fields[3]);
        for (qsizetype i = 4; i < fields.size(); ++i) {
            const QStringList parts = fields[i].split(u':');
            if (parts.size() != 4)
                continue;
            const QStringList at = parts[1].split(u',');
            const QStringList field = parts[2].split(u',');
            if (at.size() != 3 || field.size() != 2)
                continue;
            tChartPlace c;
            c.Name = parts[0];
            c.Geometry = QRect(QPoint(at[0].toInt(), at[1].toInt()), SizeOf(at[2]));
            c.Field = QSize(field[0].toInt(), field[1].toInt());
            c.CutCaptions = parts[3].toInt();
            f.Charts.push_back(c);
        }
        figures.insert(fields.mid(0, 3).join(u' '), f);
    }
    return figures;
}

bool Near(int a, int b)
{
    return std::abs(a - b) <= kRunToRun;
}

// Within [a, a + give] whichever sign `give` has, give or take kRunToRun.
bool Within(int value, int a, int give)
{
    return value >= a + std::min(0, give) - kRunToRun && value <= a + std::max(0, give) + kRunToRun;
}

int TopOf(const std::vector<tChartPlace>& charts)
{
    int top = std::numeric_limits<int>::max();
    for (const tChartPlace& c : charts)
        top = std::min(top, c.Geometry.top());
    return top;
}

// What differs between the window as the fixture holds it and as it is now; empty when nothing.
// The control bar takes the fewest pixels of rows its bands allow (one row fewer where they fit,
// a few pixels less of padding): what it gives back, or a window sized by its contents is lower
// by, goes to the charts' heights, shared as they share the height.
QStringList Differences(const tWindowFigures& was, const tWindowFigures& now)
{
    QStringList found;
    if (!Near(was.Client.width(), now.Client.width()))
        found << QStringLiteral("client %1x%2, was %3x%4")
                     .arg(now.Client.width())
                     .arg(now.Client.height())
                     .arg(was.Client.width())
                     .arg(was.Client.height());
    if (was.Charts.size() != now.Charts.size()) {
        found << QStringLiteral("%1 charts shown, were %2").arg(now.Charts.size()).arg(was.Charts.size());
        return found;
    }
    if (ArrangementOf(was.Charts) != ArrangementOf(now.Charts)) {
        found << QStringLiteral("charts at columns,rows %1, were at %2").arg(ArrangementOf(now.Charts), ArrangementOf(was.Charts));
        return found;
    }
    const int barGives = was.Charts.empty() ? 0 : TopOf(was.Charts) - TopOf(now.Charts);
    const int lower = now.Client.height() - was.Client.height();
    if (std::abs(barGives) > kBarGives || std::abs(lower) > kBarGives)
        found << QStringLiteral("client %1x%2 with charts from %3 down, was %4x%5 from %6 down")
                     .arg(now.Client.width())
                     .arg(now.Client.height())
                     .arg(TopOf(now.Charts))
                     .arg(was.Client.width())
                     .arg(was.Client.height())
                     .arg(TopOf(was.Charts));
    const int give = barGives + lower;
    for (size_t i = 0; i < now.Charts.size(); ++i) {
        const tChartPlace& a = was.Charts[i];
        const tChartPlace& b = now.Charts[i];
        const QRect& g = b.Geometry;
        const QRect& h = a.Geometry;
        if (a.Name != b.Name || !Near(g.x(), h.x()) || !Near(g.width(), h.width()) || !Near(a.Field.width(), b.Field.width()) ||
            !Within(g.top(), h.top(), -barGives) || !Within(g.height(), h.height(), give) ||
            !Within(b.Field.height(), a.Field.height(), give))
            found << QStringLiteral("%1 at %2 with a plot area of %3x%4, was %5 at %6 with %7x%8")
                         .arg(b.Name, Rect(g))
                         .arg(b.Field.width())
                         .arg(b.Field.height())
                         .arg(a.Name, Rect(h))
                         .arg(a.Field.width())
                         .arg(a.Field.height());
        if (b.CutCaptions > a.CutCaptions)
            found << QStringLiteral("%1 cuts %2 captions, cut %3").arg(b.Name).arg(b.CutCaptions).arg(a.CutCaptions);
    }
    return found;
}

class WindowTableTest : public tTiledWindowsFixture, public ::testing::WithParamInterface<QSize> {};

} // namespace

TEST_P(WindowTableTest, EveryWindowAloneArrangesItsChartsAsBefore)
{
    const QSize screen = GetParam();
    auto main = OpenEveryClass(screen);
    const std::vector<TfmMeasureMDI*>& windows = FWindows;
    ASSERT_EQ(windows.size(), Sensors().size());
    const std::span<const tSensor> sensors = Sensors();

    // Figures of the code before are written instead of checked where the variable names a file.
    const QString record = qEnvironmentVariable("VELTRANA_WINDOW_FIGURES");
    const QMap<QString, tWindowFigures> kept = ReadFigures();
    if (record.isEmpty()) {
        ASSERT_FALSE(kept.isEmpty()) << "no figures in tests/fixtures/window-figures.txt";
    }
    QStringList lines;

    for (size_t i = 0; i < windows.size(); ++i) {
        TfmMeasureMDI* w = windows[i];
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(sub, nullptr);
        const auto look = [&](const char* state) {
            Settle();
            const QString key = QStringLiteral("%1x%2 %3 %4").arg(screen.width()).arg(screen.height()).arg(QLatin1String(state), QLatin1String(sensors[i].Code));
            SCOPED_TRACE((key + u' ' + Trace(sensors[i].Class, sensors[i].Code, w->size())).toStdString());
            const tWindowFigures now{w->size(), ChartPlacesOf(w)};
            if (!record.isEmpty()) {
                lines << Line(key, now);
                return;
            }
            const auto was = kept.constFind(key);
            if (was == kept.constEnd()) {
                ADD_FAILURE() << "no figures for " << key.toStdString();
                return;
            }
            const QStringList differences = Differences(*was, now);
            EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
        };
        // Start-up with one sensor: the window tiled alone fills the area.
        ShowOnly(*main, {w});
        main->acWindowTileHorizontal->Execute();
        look("start");
        sub->showMaximized();
        look("maximised");
        sub->showNormal();
        main->acWindowCascade->Execute();
        look("cascade");
    }
    if (!record.isEmpty())
        AppendFigures(record, lines);
    EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowTableTest, ::testing::ValuesIn(TableScreens()), ScreenCaseName);
