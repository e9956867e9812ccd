#pragma once
#include "platform/MemTable.h"
#include "processing/ChartPage.h"
#include "services/UiPrompts.h"
#include "windows/ProcessWindow.h"

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QModelIndex;
class QStyleOptionViewItem;
class QPainter;
class QRect;
class QTabWidget;
class tAction;
class tActionList;
class tDataGrid;
class tValueListEditor;
class IMainServices;
class IPictureMarkup;
class TfmLinearization;
class TfrProcessCheck;
struct tMyExperiment;
namespace chart {
class Plot;
}

// The processing window "Обработка": a stay-on-top window whose pages show the experiment's
// source and intermediate data, the processing table the sensor windows, the camera window and
// the user fill, one or more chart pages and the statistics table. The processing template of the
// chosen experiment sets it up once (InitExperiment). There is at most one; the main window makes
// it, keeps it and shows it through its processing command.
class TfmProcess : public QWidget, public IProcessWindow {
    Q_OBJECT
public:
    // A check value kept by text; nothing fills the map, the clear commands empty it.
    struct tCheck {
        QString Caption;
        double Value = 0;
    };

    TfmProcess(IMainServices* mainServices, QWidget* owner);
    ~TfmProcess() override;

    // Sets the window up from the experiment record: pages, tables, check values, charts,
    // statistics. An unknown column type stops the set-up with an Exception.
    void InitExperiment(const tMyExperiment& experiment);

    // IProcessWindow
    QWidget* Form() override { return this; }
    tProcessKind Kind() const override { return tProcessKind::Plain; }
    int GetVisiblePageCount() const override;
    void RefreshActions() override;
    tMemTable& Table() override { return jvmdTable; }
    tDataGrid& Grid() override { return *dbgeTable; }
    tMemTable* Table2() override { return nullptr; }
    tDataGrid* Grid2() override { return nullptr; }
    int WriteMode() const override { return FTableMode; }
    void SetWriteMode(int Mode) override { FTableMode = Mode; }
    void ClearTable() override;
    void ClearTable2() override {}
    bool RecalcGuard() const override { return FRecalcGuard; }
    void SetRecalcGuard(bool on) override { FRecalcGuard = on; }
    void ShowTablePage(bool Second) override;
    std::vector<tPageSnapshot> PageSnapshots() const override;

    // Takes a picture of the window under the caption of the active page.
    void SnapshotActivePage();
    // Makes `page` the active page the way the user does: the page being left stores its pending
    // row and is pictured first (pcProcessChanging), then pcProcessChange runs.
    void SetActivePage(QWidget* page);

    // The component of that exact name (letter case counts) among the window's widgets and
    // actions, or null; FindSeries and FindMarker look among the chart pages' series and markers.
    QObject* FindComponentByName(const QString& name) const;
    chart::Series* FindSeries(const QString& name) const;
    chart::LineMarker* FindMarker(const QString& name) const;

    // What the Tag of a page held: chart page i gives i + 1, the table page the table mode, the
    // statistics page StatChart, any other page 0. The chart commands act on chart Tag - 1 of the
    // active page.
    int PageTag(const QWidget* page) const;
    int ActiveChartIndex() const;
    // The chart page of that index, or null.
    tChartPage* ChartPage(int index) const;
    const std::vector<std::unique_ptr<tChartPage>>& ChartPages() const { return FChartPages; }

    // The check-value frames, in index order.
    QList<TfrProcessCheck*> CheckFrames() const;
    // The linearisation chooser of a column, or null.
    TfmLinearization* Linearization(const QString& column) const;

    // Handlers.
    virtual void FormShow();
    void FormHide();
    void FormClose();
    void pcProcessChanging();
    void pcProcessChange();
    void FuncType0Change(int chartIndex);
    void acTableClearTableExecute(QObject* Sender);
    void acTableDropRecordUpdate(tAction* action);

    // Table and statistics commands (ProcessCommands.cpp). The update handlers act only when
    // given an action.
    void acTableFillIncNewExecute(QObject* Sender);
    void acTableFillIncNewUpdate(tAction* action);
    void acTableDropRecordExecute(QObject* Sender);
    void acTableExportTableExecute(QObject* Sender);
    void acTableExportPictureExecute(QObject* Sender);
    void acTableAddStatExecute(QObject* Sender);
    void acTableAddStatUpdate(tAction* action);
    void acTableRunExternalExecute(QObject* Sender);
    void acStatClearTableExecute(QObject* Sender);
    void acStatClearTableUpdate(tAction* action);
    void acStatDropRecordExecute(QObject* Sender);
    void acStatDropRecordUpdate(tAction* action);
    void acStatExportTableExecute(QObject* Sender);
    void acStatExportPictureExecute(QObject* Sender);
    // The grid as TAB-separated text, or a picture of the control, into the file the user chooses
    // in sdData or sdPicture; Cancel writes nothing, a failed write raises EFOpenError and leaves
    // an earlier file whole.
    void ExportGridToText(tDataGrid& grid);
    void ExportControlToBitmap(QWidget& control);

    // Chart page commands (ProcessChartCommands.cpp), all on the active page's chart (its Tag
    // minus 1); each does nothing when that chart does not exist. The fit and the area refresh
    // the actions on every way out.
    void acChartCalcCoeffExecute(QObject* Sender);
    void acChartCalcCoeffUpdate(tAction* action);
    void acChartCalcSumExecute(QObject* Sender);
    void acChartCalcSumUpdate(tAction* action);
    void acChartAddStatExecute(QObject* Sender);
    void acChartAddStatUpdate(tAction* action);
    void acChartXExecute(QObject* Sender);
    void acChartYExecute(QObject* Sender);
    void acChartExportPictureExecute(QObject* Sender);
    // The plot hooks of every chart page: the legend box after each repaint, the read-out or the
    // interval on a click, a point with its error bars on a page with error formulas.
    void Plot0DrawEnd(chart::Plot& Sender, QPainter& Painter, const QRect& Field);
    void Plot0MouseUp(chart::Plot& Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void Points0DrawCustomPoint(const chart::Series& Sender, QPainter& Painter, QPointF Pixel, double x, double y);
    // The legend box of a plot in the corner FLegendPositions gives it (top left without an entry).
    void DrawLegend(chart::Plot& plot, QPainter& painter, const QRect& field);
    // The chart page whose plot or point series this is, or null.
    tChartPage* ChartPageOf(const chart::Plot& plot) const;
    tChartPage* ChartPageOf(const chart::Series& points) const;

    // Variable texts of the formulas (ProcessRecords.cpp): each piece's entries end with ';', so
    // the handlers join pieces by concatenation. Source rows count only while their page shows.
    QString GetSourceVariables() const;
    QString GetTempVariables() const;
    QString GetStatFooterVariables() const;
    QString GetTableFooterVariables() const;
    // The fit coefficients of every chart ("Chart<N>_<name>=<value>;").
    QString GetCoefficientVariables() const;
    // The footer statistics of a grid over its table.
    void RecalcFooters(tDataGrid& grid, tMemTable& data);
    // The expected results of the check values not yet answered right, from these variables;
    // nothing while the check panel is hidden.
    void UpdateCheckValues(const QString& variables);
    // Whether a computed value may go into column `column`: a column linked to a check value waits
    // until the check is answered right (the highest-numbered linked check decides).
    bool CheckGateOpen(int column) const;

    // Record events of the processing table (and of the second tables of the window's variants,
    // which route theirs here): each gets the table that raised it.
    void jvmdTableBeforeInsert(tMemTable& DataSet);
    void jvmdTableAfterInsert(tMemTable& DataSet);
    void jvmdTableBeforeEdit(tMemTable& DataSet);
    void jvmdTableBeforePost(tMemTable& DataSet);
    void jvmdTableCalcFields(tMemTable& DataSet);
    void jvdsTableRecordChanged(tMemTable& Sender);
    void jvdsTableDataSetScrolled(tMemTable& Sender);

    // Editing of the source and intermediate data and the table's column titles
    // (ProcessRecords.cpp). The key filter makes '.' the values' one decimal separator; the
    // whole-table pass recomputes every row's formula and linearisation columns from the lists
    // with the table's recalculation held back, then runs it once. A right check answer and a
    // linearisation chosen with OK run the pass too.
    void vleSourceKeyPress(QChar& Key, const QString& ValueText);
    void vleSourceStringsChange(QObject* Sender);
    void dbgeTableTitleBtnClick(int Column);

    // Keys of the two grids and the statistics row events (ProcessEditing.cpp). '.' and ',' become
    // the system's separator in both grids. Enter stores the processing table's row being edited,
    // whichever grid it comes from; in the statistics grid Enter and a paste compute the row's
    // formula columns (with the grid's editing option off for the moment) and store it. Leaving
    // the processing grid stores its pending row. The statistics row is computed again before
    // it is stored, before the cursor leaves it and when the table changed; with the editing
    // option on that calculation returns at once, so those only store the row again.
    void dbgeTableKeyPress(QChar& Key);
    void dbgeTableExit(QObject* Sender);
    void dbgeTableDrawFooterCell(QObject* Sender, QPainter& Painter, const QRect& Cell, int Row, int Column);
    void dbgeStatKeyPress(QChar& Key);
    void dbgeStatKeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
    void jvdsStatDataSetChanged(tMemTable& Sender);
    void jvmdStatBeforePost(tMemTable& DataSet);
    void jvmdStatBeforeScroll(tMemTable& DataSet);
    // Double-clicking a page's tool bar does nothing.
    void tlbTableDblClick(QObject* Sender);
    void tlbStatDblClick(QObject* Sender);

    // Recalculation after a change (ProcessRecalc.cpp), bound to AfterPost and AfterDelete of the
    // processing table and of the statistics table; other windows run the first one directly
    // after they wrote many rows. The table is left on the record that was current.
    void jvmdTableAfterPostDelete(tMemTable& DataSet);
    void jvmdStatAfterPostDelete(tMemTable& DataSet);
    // Refills chart N's point series from `table` (the statistics chart from the statistics
    // table): cursor markers hidden, the fitted curve emptied, the interval markers moved to the
    // points' X range unless it is the statistics chart. A chart without its point or fit series
    // is left alone.
    void RebuildChartPoints(int N, tMemTable& table, bool statisticsChart);
    // The number of charts the set-up made; 0 while the chart page is hidden.
    int ChartCount() const { return FChartTag > 0 ? FChartTag - 1 : 0; }

    // Components, named as the form names them.
    QTabWidget* pcProcess;
    QWidget* tsSourceData;
    QWidget* tsTempData;
    QWidget* tsTable;
    QWidget* tsChart;
    QWidget* tsStat;
    tValueListEditor* vleSource;
    tValueListEditor* vleTemp;
    tMemTable jvmdTable;
    tMemTable jvmdStat;
    tDataGrid* dbgeTable;
    tDataGrid* dbgeStat;
    QWidget* tlbTable;
    QWidget* tlbStat;
    QWidget* pnCheck;
    QLabel* imPhoto;
    tActionList* alMain;
    tAction* acTableFillIncNew;
    tAction* acTableDropRecord;
    tAction* acTableClearTable;
    tAction* acTableExportTable;
    tAction* acTableExportPicture;
    tAction* acTableAddStat;
    tAction* acTableSavePoint;
    tAction* acTableRunExternal;
    tAction* acStatClearTable;
    tAction* acStatDropRecord;
    tAction* acStatExportTable;
    tAction* acStatExportPicture;
    tAction* acChartCalcCoeff;
    tAction* acChartCalcSum;
    tAction* acChartAddStat;
    tAction* acChartExportPicture;
    tAction* acChartX;
    tAction* acChartY;
    tFileDialogOptions sdData;
    tFileDialogOptions sdPicture;

    // Members, as the window keeps them.
    std::map<int, std::pair<QString, QString>> FErrorExpressions;            // chart -> X, Y error expressions
    std::map<int, std::map<int, std::pair<double, double>>> FPointErrors;    // chart -> point -> X, Y error
    int FFieldCount = 0;
    int FStartChartIndex = 1;
    std::map<const chart::Plot*, int> FLegendPositions;
    bool FRecalcGuard = true;
    std::map<QString, tCheck> FChecks;
    // The picture mark-up window the picture cells open; none while the application has not
    // installed its creator.
    std::unique_ptr<IPictureMarkup> FImgProcess;

    // Template values the set-up keeps for the other commands.
    int FTableMode = 0;       // tsTable.Mode: Edit 0, Append 1, Rewrite 2, Rewrite_Append 3, Rewrite_Multi 4
    int FStatChart = 0;       // StatChart
    int FChartTag = 0;        // ChartCount + 1 while the chart page is shown, else 0
    int FCheckCount = 0;      // CheckValuesCount
    int FTableRowLimit = 0;   // the table's RecordCount (preset rows; the Edit mode's row limit)
    int FChartRecalc = -1;    // ChartRecalc
    bool FStatEditable = false; // Stat_Editable: the statistics grid takes typing

    IMainServices* MainServices() const { return FMain; }

    // Camera columns and the save point (ProcessCamera.cpp). AddCameraObjects writes each list
    // value with its own edit and post, so a value that does not read as a number stops it with
    // the values before it already stored. RunSavePoint runs acTableSavePoint's handler (false
    // when it has none); DropRecord executes acTableDropRecord.
    void AddCameraObjects(const std::vector<tMarkupRow>& Rows, const QString& Prefix, const QStringList& ColumnNames,
                          bool AppendRows) override;
    bool RunSavePoint() override;
    void DropRecord() override;
    // When the table has a field of that name (any letter case): the current record edited, the
    // field set to the value as a number and the record posted; otherwise nothing.
    void SetFieldValue(const QString& fieldName, double value);
    void acTableSavePointExecute(QObject* Sender);
    void acTableSavePointUpdate(tAction* action);

    // Picture cells (PictureCells.cpp): the binary columns of a grid draw ilPhoto's image 1 for a
    // picture and image 0 for an empty cell; with `opens`, starting to edit one never opens an
    // editor but hands its picture to the mark-up window, whose OK writes the four lists into the
    // current record. The set-up binds dbgeTable; a second table's grid binds without `opens`.
    void BindPictureCells(tDataGrid& grid, bool opens);
    void dbgeTableDrawColumnCell(tDataGrid& grid, QPainter& painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index);
    void dbgeTableColumns0GetCellParams(tDataGrid& grid, const QModelIndex& index);
    std::array<QPixmap, 2> ilPhoto;

signals:
    // A check value has just been answered right: the table is to be recomputed so that linked
    // formula columns get their values.
    void CheckAnswered();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPages();
    void BuildTablePage();
    void BuildStatPage();
    void BuildActions();
    // The save point's handlers and the picture cells' icons (ProcessCamera.cpp).
    void BuildCamera();
    void BindCommands();
    void BindChartCommands();
    // The page's plot hooks; error bars only on a page with error formulas.
    void BindChartPage(tChartPage& page);
    void BindErrorBars(tChartPage& page, bool on);
    void AskAxisLimits(bool horizontal);
    // Whether a page's tab shows.
    bool PageVisible(const QWidget* page) const;
    void SetUpTable(const QStringList& process, const QStringList& table);
    void SetUpChecks(const QStringList& table);
    void SetUpCamera(const tMyExperiment& experiment);
    void SetUpCharts(const QStringList& process);
    void SetUpChart(tChartPage& page, const QStringList& process);
    void SetUpStatistics(const QStringList& process, const QStringList& statistic);
    void ClearLinearizations();
    void BindTableEvents();
    void BindGridEvents();
    // The statistics row recalculation: the statistics table's record-changed handler, when it
    // has one; false when it has none.
    bool RunStatRowRecalc();
    // The statistics row computed again and stored (a row being edited only computed), with the
    // event that asks for it detached meanwhile.
    void RepostStatRow(tDataSetEvent& Own);
    // The statistics rows the program's walks left (footers, charts, the variants' writes, the
    // clear): a walk never stores a row it passes, so a row is remembered there and computed
    // again once the controls are back on. A row the calculation changes is stored with the
    // statistics recalculation held back, which then runs once for all of them.
    void RecalcStatRowsLeft();
    // The statistics recalculation proper (footers, check values, the statistics chart).
    void RecalcStatistics(tMemTable& DataSet);
    // Whether the dependency window is the two-thermometer one, which fills the table itself.
    bool TwoThermometerPlot() const;
    TfrProcessCheck* CheckFrame(int index) const;

    IMainServices* FMain;
    std::vector<tBookmark> FStatRowsLeft;
    bool FRecalcingStatRowsLeft = false;
    std::vector<std::unique_ptr<tChartPage>> FChartPages;
    std::map<QString, TfmLinearization*> FLinearizations; // column -> chooser (owned)
    QList<std::pair<QString, QImage>> FPageSnapshots;      // caption -> last picture
    int FCurrentPage = -1;                                   // the page shown last
};

// Makes the processing window for an experiment, owned by `owner`, and sets it up. A set-up that
// fails frees the half-made window and passes the error on.
IProcessWindow* CreateProcessWindow(IMainServices* mainServices, QWidget* owner, const tMyExperiment& experiment);
