// The camera window and the picture mark-up window writing into the real processing window.
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/DataGrid.h"
#include "processing/ProcessFM.h"
#include "services/Numbers.h"
#include "support/FakeMainServices.h"
#include "support/TestDir.h"
#include "support/UiFixture.h"
#include "video/CameraFM.h"
#include "video/ImgProcessFM.h"
#include "video/MarkupList.h"
#include "video/MarkupView.h"
#include "video/VideoDevices.h"
#include "video/VideoTestKit.h"
#include "windows/BitmapFile.h"
#include "windows/MyExperiment.h"
#include "windows/PictureMarkup.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace videotest;

namespace {

// The processing table's template: the X columns of the points and, with `photo`, the photo.
// A photo column is a camera column too, so that the Append mode's transfer, which appends only
// when every camera cell of the current row is filled, never appends while it is empty.
tMyExperiment CameraExperiment(const QString& mode, bool photo, const QStringList& more = {})
{
    tMyExperiment experiment;
    experiment.Process = QStringList{QStringLiteral("tsTable.Mode=") + mode} + more;
    // The photo column's lines are in the list either way; a FieldCount of 3 is what leaves that
    // column out.
    experiment.Table = {QStringLiteral("FieldCount=%1").arg(photo ? 4 : 3),
                        "Field0_Name=_Camera_Point_X",   "Field0_Type=FLOAT", "Field0_Visible=true",
                        "Field1_Name=_Camera_Point_X_0", "Field1_Type=FLOAT", "Field1_Visible=true",
                        "Field2_Name=_Camera_Point_X_1", "Field2_Type=FLOAT", "Field2_Visible=true",
                        "Field3_Name=_Camera_Photo",     "Field3_Type=BLOB",  "Field3_Visible=true"};
    return experiment;
}

class CameraProcessTest : public tUiFixture {
protected:
    CameraProcessTest() : FUse(FNoDevices) {}
    ~CameraProcessTest() override
    {
        // The camera window is torn down while the processing window it writes into still exists.
        // Both pointers are QPointers, so a window that is already gone reads as null, and
        // deleting null does nothing.
        if (Camera)
            Camera->Teardown();
        delete Process.data();
        FlushDeferredDeletes();
    }

    // Replaces the processing window, so a test can call it once per mode. The experiment is
    // stored under number 1 before the window is built on the services, and the window is handed
    // to the services last, which is where the camera's transfer has to find it.
    TfmProcess& OpenProcess(const tMyExperiment& experiment)
    {
        delete Process.data();
        Services.Experiment = 1;
        Services.Experiments[1] = experiment;
        Process = new TfmProcess(&Services, nullptr);
        Process->InitExperiment(experiment);
        Services.Process = Process;
        return *Process;
    }
    tMemTable& Table() { return Process->jvmdTable; }
    // A column's cells row by row; null cells read as -1.
    QList<double> Column(const char* name)
    {
        QList<double> values;
        const tField& field = Table().FieldByName(QString::fromLatin1(name));
        for (int r = 0; r < Table().RowCount(); ++r) {
            const QVariant v = Table().RowValue(r, field.Index());
            values << (v.isNull() ? -1.0 : v.toDouble());
        }
        return values;
    }

    // The camera window on a clip with two points marked on its first frame.
    void OpenCamera()
    {
        // The helper returns void because the ASSERT macros need that.
        Camera = new TfmCamera(&Services, nullptr, std::make_unique<tManualTicker>());
        Camera->AfterConstruction();
        Camera->show();
        Camera->OpenVideo(WritePatternClip(Files.Path(QStringLiteral("clip.avi")), 5, tVideoCompressor::Uncompressed()));
        for (const QPoint& p : {QPoint(90, 50), QPoint(70, 70)}) {
            ASSERT_TRUE(Camera->acFiguresPoint->Execute());
            QTest::mouseClick(Camera->pbView, Qt::LeftButton, {}, p);
        }
        // The list's tab is brought to the front so that a test can later click a row at its place
        // on the screen.
        Camera->pcFile->setCurrentWidget(Camera->lvPoints);
        const std::vector<tMarkupRow> rows = Camera->lvPoints->Rows();
        ASSERT_EQ(rows.size(), 2u);
        for (const tMarkupRow& row : rows)
            X << StrToFloatEx(row.subItems.value(2));
        // With equal values a number written into the wrong row or column would go unnoticed.
        ASSERT_NE(X[0], X[1]);
    }
    bool Transfer() { return Camera->acActionProcess->Execute(); }

    tFakeMainServices Services;
    TestDir Files;
    QPointer<TfmCamera> Camera;
    QPointer<TfmProcess> Process;
    QList<double> X; // the points' X as the camera's list shows them

private:
    // The order of these two matters: FUse is constructed from FNoDevices, so it must be declared
    // after it, and it is then destroyed first.
    tFixedVideoDevices FNoDevices{{}};
    tScopedVideoDeviceSource FUse;
};

} // namespace

TEST_F(CameraProcessTest, TheCameraTransferWritesIntoTheRealTableInEveryMode)
{
    OpenCamera();
    const double x0 = X[0], x1 = X[1];
    struct {
        const char* mode;
        // Blank rows posted before the transfer. Rewrite's three give way to the two points,
        // Rewrite_Append keeps its one above two new rows, and Rewrite_Multi leaves its one row as
        // it was.
        int presetRows;
        // The expected cells from the top row down: x for _Camera_Point_X, which takes either
        // point, xFirst and xSecond for _0 and _1, which take one point each. In Append the first
        // transfer leaves row 1 as x1, x0, x1, because the second point overwrites the first in
        // the shared column.
        QList<double> x, xFirst, xSecond;
        int recNo;
    } const cases[] = {
        // Both rows into the current record, then twice more each into a row of its own, as the
        // current row's camera cells are all filled by then.
        {"Append", 0, {x1, x0, x1}, {x0, x0, -1}, {x1, -1, x1}, 3},
        {"Rewrite", 3, {x0, x1}, {x0, -1}, {-1, x1}, 2},
        {"Rewrite_Append", 1, {-1, x0, x1}, {-1, x0, -1}, {-1, -1, x1}, 3},
        {"Rewrite_Multi", 1, {-1}, {-1}, {-1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        OpenProcess(CameraExperiment(QString::fromLatin1(c.mode), false));
        for (int i = 0; i < c.presetRows; ++i) {
            Table().Append();
            Table().Post();
        }
        ASSERT_TRUE(Transfer());
        if (QByteArray(c.mode) == "Append") {
            ASSERT_TRUE(Transfer());
        }
        EXPECT_EQ(Column("_Camera_Point_X"), c.x);
        EXPECT_EQ(Column("_Camera_Point_X_0"), c.xFirst);
        EXPECT_EQ(Column("_Camera_Point_X_1"), c.xSecond);
        EXPECT_EQ(Table().RecNo(), c.recNo);
        // A transfer must leave the window with its guard true and its AfterPost handler set, so
        // code that switches either off while writing has to put it back.
        EXPECT_TRUE(Process->RecalcGuard());
        EXPECT_TRUE(static_cast<bool>(Table().AfterPost));
    }

    // Edit: the row the user picked in the list into the current record, then on to the next one.
    QTreeWidget* list = Camera->lvPoints;
    // Item 1 is the second row, whose value is x1. The item's rectangle is in viewport
    // coordinates, so the click goes to the viewport and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
    OpenProcess(CameraExperiment(QStringLiteral("Edit"), false));
    for (int i = 0; i < 2; ++i) {
        Table().Append();
        Table().Post();
    }
    // The two appends leave the cursor on the last row. From record 1 the transfer writes x1 there
    // and steps on, which gives the expected cells x1, -1 and record number 2.
    Table().First();
    ASSERT_TRUE(Transfer());
    EXPECT_EQ(Column("_Camera_Point_X"), QList<double>({x1, -1}));
    EXPECT_EQ(Column("_Camera_Point_X_0"), QList<double>({-1, -1})) << "the first point was not picked";
    EXPECT_EQ(Table().RecNo(), 2);
}

TEST_F(CameraProcessTest, ThePhotoModeStoresTheFrameInTheCurrentRowWithoutAnEmptyRowAfterIt)
{
    OpenCamera();
    TfmProcess& w = OpenProcess(CameraExperiment(QStringLiteral("Append"), true, {"UseAutoAdd=TRUE"}));
    Services.ProcessValues[QStringLiteral("UseAutoAdd")] = QStringLiteral("TRUE");
    Camera->AttachImage(w.imPhoto);
    Table().Append();
    Table().Post();
    ASSERT_TRUE(Transfer());
    // A second record here would be the empty row that UseAutoAdd must not add after the photo.
    ASSERT_EQ(Table().RecordCount(), 1);
    const QImage photo = QImage::fromData(Table().RowValue(0, 3).toByteArray(), "BMP");
    EXPECT_EQ(PatternIndex(photo), 0) << "the frame shown";
    Camera->DetachImage();
}

TEST_F(CameraProcessTest, APictureCellOpensTheRealMarkupWindowAndItsOkFillsTheCameraColumns)
{
    // The creator is needed only while the processing window is being opened. It is cleared before
    // the double-click, which still has to open the mark-up window, and so it does not reach later
    // tests.
    SetPictureMarkupCreator([](QWidget* owner) { return std::make_unique<TfmImgProcess>(owner); });
    TfmProcess& w = OpenProcess(CameraExperiment(QStringLiteral("Append"), true));
    SetPictureMarkupCreator({});
    Table().Append();
    Table().Fields(3).SetAsBytes(BitmapFileBytes(PatternFrame(9)));
    Table().Post();
    w.resize(800, 400);
    w.show();
    w.ShowTablePage(false);

    QList<double> marked;
    // The answer is set up before the double-click, because the dialog is opened and closed inside
    // that click. The points are read before OK is pressed, and they land in the local list
    // through the reference.
    Prompts.AnswerDialog([&marked](QDialog& d) {
        auto& markup = dynamic_cast<TfmImgProcess&>(d);
        EXPECT_EQ(PatternIndex(markup.Picture()), 9) << "the cell's picture";
        for (const QPoint& p : {QPoint(40, 30), QPoint(60, 30)}) {
            markup.acFiguresPoint->Execute();
            QTest::mouseClick(markup.pbObjects, Qt::LeftButton, {}, p);
        }
        for (const tMarkupRow& row : markup.Rows(tMarkupKind::Points))
            marked << StrToFloatEx(row.subItems.value(2));
        QTest::mouseClick(markup.jvcbOK, Qt::LeftButton);
        return d.result();
    });
    QTableView* view = w.dbgeTable->View();
    const QPoint cell = view->visualRect(view->model()->index(0, 3)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);

    ASSERT_EQ(marked.size(), 2);
    EXPECT_EQ(Table().RecordCount(), 1);
    // The point cells of the row are still empty, so Append stays in row 1 although the photo cell
    // is filled. Both points go through the shared column, where the second one remains.
    EXPECT_EQ(Column("_Camera_Point_X"), QList<double>({marked[1]}));
    EXPECT_EQ(Column("_Camera_Point_X_0"), QList<double>({marked[0]}));
    EXPECT_EQ(Column("_Camera_Point_X_1"), QList<double>({marked[1]}));
}
