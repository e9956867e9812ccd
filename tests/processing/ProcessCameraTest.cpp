/*
 * Tests how the processing window gets camera results into its table: mark-up rows into numbered
 * columns, and the shown photo into a bitmap column. Tests open the window on a template built by
 * Columns, drive it through calls, actions, mouse or keys, and read the table back. The first
 * fixture hands rows straight to AddCameraObjects. The second, derived from it, goes the whole way
 * from a double click on a picture cell, through a scripted mark-up window, to the same kind of
 * columns.
 */
#include "ProcessWindowFixture.h"
#include "platform/Action.h"
#include "platform/DataGrid.h"
#include "platform/Exception.h"
#include "platform/MemTableModel.h"
#include "processing/PictureCells.h"
#include "windows/BitmapFile.h"
#include "windows/PictureMarkup.h"

#include <QLabel>
#include <QTableView>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// A table template of float columns with these names, and BLOB columns for names that start with '*'.
QStringList Columns(const QStringList& names)
{
    QStringList table{QStringLiteral("FieldCount=%1").arg(names.size())};
    for (int n = 0; n < names.size(); ++n) {
        // For {"A", "*_Camera_Photo"} the lines give FieldCount=2, Field0 as A with type FLOAT,
        // and Field1 as _Camera_Photo with type BLOB; the star itself does not get into the name.
        const bool blob = names[n].startsWith(u'*');
        table << QStringLiteral("Field%1_Name=%2").arg(n).arg(blob ? names[n].mid(1) : names[n])
              << QStringLiteral("Field%1_Type=%2").arg(n).arg(blob ? "BLOB" : "FLOAT")
              << QStringLiteral("Field%1_Visible=true").arg(n);
    }
    return table;
}

// A point row of the mark-up list: N, Frame, Time, X, Y, Radius, Angle.
tMarkupRow Point(const QString& n, const QString& x, bool selected = false, bool focused = false)
{
    // N is held apart from the other six values, so x is the third entry of the list, after Frame
    // and Time.
    return tMarkupRow{n, {"0", "0", x, "7", "0", "0"}, selected, focused};
}

QImage Picture(QColor color = QColor(200, 40, 40))
{
    // The sides differ, so a picture with width and height exchanged would fail the size checks.
    QImage image(24, 12, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

class ProcessCameraTest : public tProcessWindowFixture {
protected:
    // The values of a column, row by row; null cells read as NaN.
    QList<double> Column(const QString& name)
    {
        QList<double> values;
        const tField& field = Table().FieldByName(name);
        for (int r = 0; r < Table().RowCount(); ++r) {
            const QVariant v = Table().RowValue(r, field.Index());
            values << (v.isNull() ? std::nan("") : v.toDouble());
        }
        return values;
    }
    void Add(const std::vector<tMarkupRow>& rows, bool append)
    {
        Window->AddCameraObjects(rows, QStringLiteral("_Camera_Point_"), MarkupColumnNames(tMarkupKind::Points), append);
    }
};

// Compares lists whose NaNs stand for null cells.
MATCHER_P(Cells, expected, "")
{
    if (arg.size() != expected.size())
        return false;
    // NaN is unequal even to itself, so a pair of NaNs has to be accepted explicitly; a NaN
    // against a number still fails.
    for (qsizetype i = 0; i < arg.size(); ++i)
        if (!(arg[i] == expected[i] || (std::isnan(arg[i]) && std::isnan(expected[i]))))
            return false;
    return true;
}

const double kNull = std::nan("");

} // namespace

TEST_F(ProcessCameraTest, CameraObjectsGoIntoTheColumnsTheTemplateDefinesByModeAndAppendFlag)
{
    struct {
        const char* what;
        const char* mode;
        std::vector<tMarkupRow> rows;
        bool append;
        // Expected contents of the plain X column and of X_1. The suffix is the row's place in the
        // whole list, counted from 0. With a record per row the second row fills X_1 in its own
        // record only, hence null, 20. In edit mode the written rows have places 0 and 2, so X_1
        // stays null although two rows were written.
        QList<double> x, x1;
    } const cases[] = {
        // Both rows into the current record: the plain column keeps the last row's value, and
        // X_0, which the template lacks, is skipped.
        {"append mode, current record", "Append", {Point("1", "10"), Point("2", "20")}, false, {20}, {20}},
        {"a record per row", "Append", {Point("1", "10"), Point("2", "20")}, true, {10, 20}, {kNull, 20}},
        {"edit mode: selected or focused rows only", "Edit",
         {Point("1", "10", false, true), Point("2", "20"), Point("3", "30", true)}, false, {30}, {kNull}},
        {"a comma reads as the separator", "Append", {Point("1", "1"), Point("2", "1,5")}, false, {1.5}, {1.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The template spells one column in lower case while the checks ask for _Camera_Point_X_1,
        // so names have to match without regard to case.
        Open({QStringLiteral("tsTable.Mode=") + c.mode},
             Columns({"_Camera_Point_X", "_camera_point_x_1", "_Camera_Point_N", "_Camera_Point_N_0", "Other"}));
        Add(c.rows, c.append);
        EXPECT_THAT(Column("_Camera_Point_X"), Cells(c.x));
        EXPECT_THAT(Column("_Camera_Point_X_1"), Cells(c.x1));
        EXPECT_EQ(Table().State(), tDataSetState::Browse) << "every value posted";
    }
    // The first row's N is 1 and its indexed name ends in _0.
    EXPECT_THAT(Column("_Camera_Point_N_0"), Cells(QList<double>{1}));
}

TEST_F(ProcessCameraTest, AValueThatIsNoNumberStopsTheWriteAndKeepsWhatWasPosted)
{
    Open({"tsTable.Mode=Append"}, Columns({"_Camera_Point_N", "_Camera_Point_X", "_Camera_Point_Y"}));
    // The first row writes N = 1 and X = 10. The second writes N = 2 and then fails on its empty
    // X, so the record ends with N from the second row and X from the first.
    tMarkupRow broken = Point("2", "");
    EXPECT_THROW(Add({Point("1", "10"), broken}, false), EConvertError);
    EXPECT_THAT(Column("_Camera_Point_N"), Cells(QList<double>{2}));
    EXPECT_THAT(Column("_Camera_Point_X"), Cells(QList<double>{10}));
    EXPECT_EQ(Table().State(), tDataSetState::Browse);
}

TEST_F(ProcessCameraTest, SavePointStoresThePhotoAsABitmapFileAndStartsAFreshRow)
{
    // The save action is enabled only with UseAutoAdd on and either a run going or the camera as
    // the only sensor, so both values are set before the window opens.
    Main.Measuring = true;
    Main.ProcessValues["UseAutoAdd"] = "TRUE";
    TfmProcess& w = Open({"UseAutoAdd=true", "tsTable.Mode=Append"}, Columns({"A", "*_Camera_Photo"}));
    w.imPhoto->setPixmap(QPixmap::fromImage(Picture()));
    Table().Append();
    Table().FieldByName("A").SetAsFloat(3);
    ASSERT_TRUE(w.acTableSavePoint->Execute());

    ASSERT_EQ(Table().RecordCount(), 2);
    // Row and column count from 0 here, whereas RecNo counts from 1: this is the photo of the
    // saved record, and the fresh one is row 1.
    const QByteArray stored = Table().RowValue(0, 1).toByteArray();
    EXPECT_TRUE(stored.startsWith("BM")) << "a whole bitmap file";
    const QImage photo = QImage::fromData(stored, "BMP");
    ASSERT_EQ(photo.size(), QSize(24, 12));
    EXPECT_EQ(photo.pixelColor(5, 5), QColor(200, 40, 40));
    EXPECT_EQ(Table().RowValue(0, 0).toDouble(), 3);
    EXPECT_EQ(Table().RecNo(), 2) << "the cursor on the fresh row";
    EXPECT_TRUE(Table().RowValue(1, 0).isNull() && Table().RowValue(1, 1).isNull());

    // The camera's photo mode: the save point, then the fresh row dropped.
    EXPECT_TRUE(w.RunSavePoint());
    EXPECT_EQ(Table().RecordCount(), 3);
    w.DropRecord();
    EXPECT_EQ(Table().RecordCount(), 2);

    // No picture shown: the photo stays empty.
    w.imPhoto->clear();
    // The drop left two records, so this save fills row 1 and appends a third.
    w.acTableSavePoint->Execute();
    EXPECT_TRUE(Table().RowValue(1, 1).isNull());
    EXPECT_EQ(Table().RecordCount(), 3);
}

TEST_F(ProcessCameraTest, SavePointWithoutAPhotoColumnStillPostsAndAppends)
{
    Main.Measuring = true;
    Main.ProcessValues["UseAutoAdd"] = "TRUE";
    // The template has no photo column, so the picture shown in the window has nowhere to go; the
    // save must neither fail nor skip the fresh row because of it.
    TfmProcess& w = Open({"UseAutoAdd=TRUE"}, Columns({"A"}));
    w.imPhoto->setPixmap(QPixmap::fromImage(Picture()));
    Table().Append();
    Table().FieldByName("A").SetAsFloat(3);
    ASSERT_TRUE(w.acTableSavePoint->Execute());
    EXPECT_EQ(Table().RecordCount(), 2);
    EXPECT_THAT(Column("A"), Cells(QList<double>{3, kNull}));
}

TEST_F(ProcessCameraTest, SavePointIsEnabledDuringARunOrForACameraOnlyExperimentWithUseAutoAdd)
{
    const auto sensor = [](const char* name) {
        tMySensor s;
        s.Name = QString::fromLatin1(name);
        return s;
    };
    struct {
        const char* what;
        bool measuring;
        std::vector<tMySensor> sensors;
        const char* autoAdd;
        bool enabled;
    } const cases[] = {
        {"a run", true, {}, "true", true},
        {"the camera alone", false, {sensor("CAMERA")}, "True", true},
        {"no run, no sensor", false, {}, "TRUE", false},
        {"the camera with another sensor", false, {sensor("CAMERA"), sensor("Q717")}, "TRUE", false},
        {"another sensor alone", false, {sensor("Q717")}, "TRUE", false},
        {"a run without UseAutoAdd", true, {sensor("CAMERA")}, "FALSE", false},
        {"UseAutoAdd empty", true, {}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Main.Measuring = c.measuring;
        // The process value and the template below get the same text. The spellings true, True and
        // TRUE all have to count as on.
        Main.ProcessValues["UseAutoAdd"] = QString::fromLatin1(c.autoAdd);
        tMyExperiment experiment;
        experiment.Sensors = c.sensors;
        TfmProcess& w = Open({QStringLiteral("UseAutoAdd=") + c.autoAdd}, Columns({"A"}), {}, experiment);
        w.RefreshActions();
        EXPECT_EQ(w.acTableSavePoint->Enabled(), c.enabled);
        // Visibility follows UseAutoAdd alone. With no run and no sensor the action is therefore
        // shown but disabled.
        EXPECT_EQ(w.acTableSavePoint->Visible(), QString::fromLatin1(c.autoAdd).toUpper() == "TRUE");
    }
    // An experiment id the catalogue does not hold is not added to it.
    Main.Experiment = 5;
    Main.Measuring = false;
    Main.ProcessValues["UseAutoAdd"] = "TRUE";
    Window->RefreshActions();
    EXPECT_FALSE(Window->acTableSavePoint->Enabled());
    // A lookup that inserted a default entry for an unknown id would make this 1.
    EXPECT_EQ(Main.Experiments.count(5), 0u);
}

// ---- picture cells ---------------------------------------------------------------------------

namespace {

// A mark-up window that records what it is handed and returns scripted lists.
class tFakeMarkup : public IPictureMarkup {
public:
    void LoadPicture(const QImage& picture) override { Loaded << picture; }
    bool Exec() override
    {
        ++Shown;
        return Accept;
    }
    std::vector<tMarkupRow> Rows(tMarkupKind kind) const override
    {
        Asked << kind;
        const auto it = Lists.find(kind);
        // A kind without a scripted list counts as an empty one, so a test sets only the lists it
        // needs.
        return it == Lists.end() ? std::vector<tMarkupRow>{} : it->second;
    }
    QList<QImage> Loaded;
    int Shown = 0;
    // What Exec returns: true stands for OK, false for Cancel.
    bool Accept = true;
    std::map<tMarkupKind, std::vector<tMarkupRow>> Lists;
    // Rows is const but has to log the order of the calls, hence mutable.
    mutable QList<tMarkupKind> Asked;
};

// Opens a window whose table has a picture column at index 0 and two records, the first without a
// picture, and replaces the mark-up window by the fake.
class PictureCellTest : public ProcessCameraTest {
protected:
    PictureCellTest()
    {
        // Has to be set before Open, so that the window gets the fake. Ownership leaves with the
        // returned pointer; Markup only borrows the object and must not be used after its owner
        // has released it.
        SetPictureMarkupCreator([this](QWidget*) {
            auto markup = std::make_unique<tFakeMarkup>();
            Markup = markup.get();
            return markup;
        });
        Open({"tsTable.Mode=Append"}, Columns({"*_Camera_Photo", "_Camera_Point_X", "_Camera_Point_X_1",
                                               "_Camera_Line_Length_0", "_Camera_Circle_Radius"}));
        // Row 0 without a picture, row 1 with one.
        Table().Append();
        Table().Post();
        Table().Append();
        // This record stays the current one, and tests that call Table().Edit() without moving the
        // cursor rely on that.
        Table().Fields(0).SetAsBytes(BitmapFileBytes(Picture()));
        Table().Post();
        // Cell positions and the grabbed image come from the laid-out view, so the window needs a
        // size and must be shown with its table page in front.
        Window->resize(700, 400);
        Window->show();
        Window->ShowTablePage(false);
        View()->setFocus();
    }
    // The creator captures this fixture, so it must not stay registered after the fixture is gone.
    ~PictureCellTest() override { SetPictureMarkupCreator({}); }

    QTableView* View() { return Window->dbgeTable->View(); }
    // The in-place editors open in the grid.
    QList<QWidget*> Editors() { return View()->viewport()->findChildren<QWidget*>(); }
    QRect Cell(int row, int column) { return View()->visualRect(View()->model()->index(row, column)); }
    void DoubleClick(int row, int column)
    {
        // The single click makes the cell current, as it would be for a user, before the double
        // click asks to open it.
        const QPoint at = Cell(row, column).center();
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, at);
    }
    // Whether the photo cell of `row` shows `icon` centred at its top: every opaque pixel of it.
    bool ShowsIcon(int row, const QPixmap& icon)
    {
        const QRect cell = Cell(row, 0);
        const QImage shown = View()->viewport()->grab().toImage();
        const QImage image = icon.toImage();
        // The icon is centred across the cell: for a 16 pixel icon it starts 8 pixels left of the
        // middle.
        const QPoint origin(cell.left() + cell.width() / 2 - image.width() / 2, cell.top());
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Pixels that are not fully opaque blend with the cell's background, so their
                // colour on screen cannot be compared with the icon.
                if (qAlpha(image.pixel(x, y)) < 255)
                    continue;
                ++opaque;
                if (shown.pixel(origin + QPoint(x, y)) != image.pixel(x, y))
                    return false;
            }
        // An icon without opaque pixels would match anything, so it counts as not shown.
        return opaque > 0;
    }

    tFakeMarkup* Markup = nullptr;
};

} // namespace

TEST_F(PictureCellTest, CellsShowWhetherTheyHoldAPictureAndAnEmptyOneOpensNothing)
{
    ASSERT_EQ(Window->ilPhoto[0].size(), QSize(16, 16));
    ASSERT_EQ(Window->ilPhoto[1].size(), QSize(16, 16));
    EXPECT_TRUE(ShowsIcon(1, Window->ilPhoto[1]));
    EXPECT_TRUE(ShowsIcon(0, Window->ilPhoto[0]));
    // Proves that the two icons can be told apart; if they looked the same, the two checks before
    // would say nothing.
    EXPECT_FALSE(ShowsIcon(0, Window->ilPhoto[1]));

    DoubleClick(0, 0);
    // The edit key must not open the empty cell either, nor start an in-place editor.
    QTest::keyClick(View(), Qt::Key_F2);
    EXPECT_EQ(Markup->Shown, 0);
    EXPECT_TRUE(Markup->Loaded.isEmpty());
    EXPECT_TRUE(Editors().isEmpty());
    EXPECT_EQ(Table().RecordCount(), 2);
}

TEST_F(PictureCellTest, APictureOpensTheMarkupWindowAndOkWritesItsListsIntoTheCurrentRow)
{
    Markup->Lists[tMarkupKind::Points] = {Point("1", "10"), Point("2", "20")};
    Markup->Lists[tMarkupKind::Lines] = {tMarkupRow{"1", {"0", "0", "1", "1", "4", "5", "5", "0"}, true}};
    DoubleClick(1, 0);
    ASSERT_EQ(Markup->Loaded.size(), 1);
    EXPECT_EQ(Markup->Loaded[0].size(), QSize(24, 12));
    EXPECT_EQ(Markup->Loaded[0].pixelColor(3, 3), QColor(200, 40, 40));
    // The lists are read once each, in this fixed order, and only after the window was accepted.
    EXPECT_EQ(Markup->Asked, (QList<tMarkupKind>{tMarkupKind::Points, tMarkupKind::Lines, tMarkupKind::Angles,
                                                  tMarkupKind::Circles}));
    EXPECT_EQ(Table().RecordCount(), 2) << "no rows appended";
    // Both points go into the current record, so the second overwrites the plain column with 20
    // and also fills X_1. The first record stays null.
    EXPECT_THAT(Column("_Camera_Point_X"), Cells(QList<double>{kNull, 20}));
    EXPECT_THAT(Column("_Camera_Point_X_1"), Cells(QList<double>{kNull, 20}));
    EXPECT_THAT(Column("_Camera_Line_Length_0"), Cells(QList<double>{kNull, 5}));
    EXPECT_TRUE(Editors().isEmpty());

    // Cancel writes nothing; a typed key opens the picture too.
    Markup->Accept = false;
    // The value 99 would show up in the column if a cancelled window were still written.
    Markup->Lists[tMarkupKind::Points] = {Point("1", "99")};
    QTest::keyClick(View(), Qt::Key_A);
    EXPECT_EQ(Markup->Shown, 2);
    EXPECT_THAT(Column("_Camera_Point_X"), Cells(QList<double>{kNull, 20}));
}

TEST_F(PictureCellTest, BadPictureBytesOrABadListValueAreShownOnce)
{
    Table().Edit();
    Table().Fields(0).SetAsBytes("not a bitmap");
    Table().Post();
    // Counted as a difference, so messages recorded earlier do not matter.
    const qsizetype before = Prompts.Records().size();
    // The answer has to be queued first, because the message comes up while the double click is
    // being handled.
    Prompts.AnswerMessage(mbOK);
    DoubleClick(1, 0);
    ASSERT_EQ(Prompts.Records().size(), before + 1);
    EXPECT_TRUE(Prompts.Records().back().Text.contains("BMP"));
    EXPECT_EQ(Markup->Shown, 0);

    Table().Edit();
    Table().Fields(0).SetAsBytes(BitmapFileBytes(Picture()));
    Table().Post();
    // The first point posts its X of 10, then the empty X of the second stops the write. The error
    // surfaces as one message, and the lists after the points are not asked for.
    tMarkupRow empty = Point("2", "");
    Markup->Lists[tMarkupKind::Points] = {Point("1", "10"), empty};
    Prompts.AnswerMessage(mbOK);
    DoubleClick(1, 0);
    EXPECT_EQ(Prompts.Records().size(), before + 2);
    EXPECT_THAT(Column("_Camera_Point_X"), Cells(QList<double>{kNull, 10})) << "the first row's value stays";
    EXPECT_EQ(Markup->Asked.size(), 1) << "the lines were never read";
}

TEST_F(PictureCellTest, AReadOnlyGridOpensNoPicture)
{
    // Row 1 holds a picture and opens on this same double click in a writable grid, so only the
    // read-only flag can keep the window shut.
    Window->dbgeTable->SetReadOnly(true);
    DoubleClick(1, 0);
    EXPECT_EQ(Markup->Shown, 0);
}
