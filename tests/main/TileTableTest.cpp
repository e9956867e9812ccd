// Every window class tiled two, three and four at a time by the program's own command on the
// screens schools have, with a marker set: no control overlaps a chart or another control, no
// legend covers a curve, and no chart gets a smaller plot area or more cut captions than the
// figures kept in tests/fixtures/tile-floor.txt (the better of what the code before the charts were
// arranged by readability and the code that first arranged them so gave).
#include "main/TiledWindowsKit.h"
#include "support/TestDir.h"
#include "windows/MeasureMDIFM.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QTextStream>

using namespace tiled;

namespace {

struct tCase {
    QString Key;  // "1366x768 4 W757"
    tChartFigures Figures;
};

QString Key(QSize screen, int tiles, const char* code)
{
    return QStringLiteral("%1x%2 %3 %4").arg(screen.width()).arg(screen.height()).arg(tiles).arg(QLatin1String(code));
}

// The kept figures: "screen tiles code width height cut" a line.
QMap<QString, tChartFigures> ReadFloor()
{
    QMap<QString, tChartFigures> floor;
    QFile file(FixturePath(QStringLiteral("tile-floor.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return floor;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 6 || fields[0].startsWith(u'#'))
            continue;
        tChartFigures f;
        f.Width = fields[3].toInt();
        f.Height = fields[4].toInt();
        f.CutCaptions = fields[5].toInt();
        floor.insert(fields.mid(0, 3).join(u' '), f);
    }
    return floor;
}

class TileTableTest : public tTiledWindowsFixture, public ::testing::WithParamInterface<QSize> {};

} // namespace

TEST_P(TileTableTest, NoChartIsLessReadableThanTheFloorAndNoControlOverlapsOne)
{
    const QSize screen = GetParam();
    auto main = OpenEveryClass(screen);
    const std::vector<TfmMeasureMDI*>& windows = FWindows;
    ASSERT_EQ(windows.size(), Sensors().size());
    const std::span<const tSensor> sensors = Sensors();

    // Figures of the code before are written instead of checked where the variable names a file.
    const QString record = qEnvironmentVariable("VELTRANA_TILE_FIGURES");
    const QMap<QString, tChartFigures> floor = ReadFloor();
    if (record.isEmpty()) {
        ASSERT_FALSE(floor.isEmpty()) << "no floor in tests/fixtures/tile-floor.txt";
    }
    QStringList lines;

    for (const int tiles : {2, 3, 4}) {
        for (size_t next = 0; next < windows.size(); next += size_t(tiles)) {
            // Always `tiles` windows: the last ones with some before them.
            const size_t first = std::min(next, windows.size() - size_t(tiles));
            const std::vector<TfmMeasureMDI*> group(windows.begin() + first, windows.begin() + first + tiles);
            ShowOnly(*main, group);
            main->acWindowTileHorizontal->Execute();
            QCoreApplication::processEvents();
            // Every marker is set before any window is looked at: a marker moved in one window
            // moves those of the others, and their read-outs with them.
            for (TfmMeasureMDI* w : group)
                ReadAtMarker(w);
            Settle();
            for (size_t i = next; i < first + group.size(); ++i) {
                TfmMeasureMDI* w = windows[i];
                const QString key = Key(screen, tiles, sensors[i].Code);
                SCOPED_TRACE((key + u' ' + Trace(sensors[i].Class, sensors[i].Code, w->size())).toStdString());
                const tChartFigures figures = ChartFiguresOf(w);
                QStringList faults;
                CollectFaults(w, Name(w), faults, 0);
                faults << LegendsOverData(w);
                if (!record.isEmpty()) {
                    // What the code before got wrong besides is kept as a comment: the floor there is none of it.
                    lines << QStringLiteral("%1 %2 %3 %4").arg(key).arg(figures.Width).arg(figures.Height).arg(figures.CutCaptions);
                    for (const QString& cut : figures.Cut)
                        lines << QStringLiteral("# %1: caption cut: %2").arg(key, cut);
                    for (const QString& fault : faults)
                        lines << QStringLiteral("# %1: %2").arg(key, fault);
                    continue;
                }
                EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
                const auto was = floor.constFind(key);
                if (was == floor.constEnd()) {
                    ADD_FAILURE() << "no floor for " << key.toStdString();
                    continue;
                }
                EXPECT_GE(figures.Least(), was->Least())
                    << "plot area " << figures.Width << "x" << figures.Height << ", before " << was->Width << "x" << was->Height;
                EXPECT_LE(figures.CutCaptions, was->CutCaptions) << "cut captions: " << figures.Cut.join(u',').toStdString();
            }
        }
    }
    if (!record.isEmpty())
        AppendFigures(record, lines);
    EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, TileTableTest, ::testing::ValuesIn(TableScreens()), ScreenCaseName);
