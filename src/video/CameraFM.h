#pragma once
#include "video/AviReader.h"
#include "video/MarkupActions.h"
#include "video/MarkupController.h"
#include "video/VideoPlayer.h"
#include "video/VideoCompressFM.h"
#include "windows/CameraWindow.h"
#include "windows/MDIFM.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QWidget;
class tIniFile;
class TdxCaptureManager;
class tCaptureSource;
class TfmVideoCompress;
class tAction;
class tActionList;
class tMarkupList;
class tMarkupView;
class tPanelStatusBar;
struct tMarkerMoved;

// Shortens a path for a page caption: a path of fewer than `size` characters stays as it is;
// a longer one keeps its start and its file name with "..." between them, and a file name that is
// too long on its own keeps its start and ends in "...". The result has fewer than `size`
// characters (the last place is the end of the string, as the shell's function counts it).
QString CompactPath(const QString& path, int size);

// Whole frames per second of an AVI file, at least 1 (a rate or scale of 0, or a rate below half a
// frame per second, would give no frame per second and a step of no frames).
int FramesPerSecond(const tAviFileInfo& info);

// "Устройство видеозахвата": the live picture of a capture device, recordings to AVI files and
// still pictures on the page "&Камера"; AVI videos and BMP/JPEG pictures on the page "&Файл",
// stepped through frame by frame, whose frame times the sensor windows follow with their markers.
//
// Life: the constructor builds the form only; AfterConstruction() sets up the capture (a failure
// there is shown and leaves a window that still opens files). Cleanup, run by Teardown, frees the
// capture manager (which finishes a recording) and the mark-up shapes.
class TfmCamera : public TfmMDI, public ICameraWindow, public ICompressorOwner, public tMarkupActions {
    Q_OBJECT
public:
    // `ticker` drives the media player's playback (null: a timer); tests give their own.
    explicit TfmCamera(IMainServices* mainServices, QWidget* parent = nullptr,
                       std::unique_ptr<tPlayerTicker> ticker = nullptr);
    ~TfmCamera() override;

    // Construction steps after the form: the capture manager, the device and compressor lists and
    // the first build of the capture.
    void AfterConstruction();

    // ICameraWindow
    bool GetFrame(QImage& Frame) override;
    void AttachImage(QLabel* Label) override;
    void DetachImage() override;
    // Writes the camera's sensor entry of a scenario: ID 7, Name "CAMERA", Freq 20000.
    void SaveExperiment(tIniFile& Ini, const QString& Section) override;
    // A recording in progress is finished into its file.
    void EndWithoutLoop() override;
    // ICompressorOwner
    void ConfigureCompressor(const QString& name) override;

    // The mark-up page.
    // Sends the list of the page shown to the processing table, by the table's write mode; with a
    // picture attached for the processing window's photo and automatic transfer on, the picture
    // goes there as the row's photo instead.
    virtual void AddToProcess();
    // Writes a list as text: the column captions, then a line per row, every field followed by a
    // TAB and every line by CR LF. An empty list writes no file.
    void ExportList(tMarkupList* list, const QString& fileName);
    // Rewrites every row of `list` against the axis.
    void UpdateListView(tMarkupList* list);
    // The list of the page shown, or null.
    tMarkupList* GetActiveListView() const;

    // The file page.
    void OpenVideo(const QString& fileName);
    void OpenPicture(const QString& fileName);
    void ShowCurrentFrame();
    void PostMarkerMoved(double seconds);
    virtual void SyncStaticMarker(const tMarkerMoved& marker);
    virtual void SyncLineMarker(const tMarkerMoved& marker);
    void UpdateStatusBar();
    void GrabFrameToImage();

    // Handlers.
    void cbCameraChange();
    void acViewRecordExecute();
    void acViewSaveExecute();
    void acViewSetupExecute();
    void acViewSourceExecute();
    void acViewCompressExecute();
    void acFileOpenExecute();
    void acFileCloseExecute();
    void acVideoPlayExecute();
    void acVideoPauseExecute();
    void acVideoStopExecute();
    void acVideoStepExecute();
    void acVideoBackExecute();
    void acVideoPlayStepExecute();
    void acVideoPlayStepBackExecute();
    void acVideoStepSizeExecute();
    void acProcessInfoExecute();
    void MediaPlayer1Notify();
    void tmTimer();
    void tmPlayBackTimer();
    void tmGrabFrameTimer();
    void tmUpdateTimer();
    void acFiguresExecute(tMarkupTool tool);
    void acActionsDeleteExecute();
    void acActionClearExecute();
    void acActionsExportExecute();

    // State, for the processing and report windows and for tests.
    TdxCaptureManager* CaptureManager() const { return FCaptureManager.get(); }
    tVideoPlayer& MediaPlayer1() const { return *FPlayer; }
    const tAviFileInfo& AviInfo() const { return FAviInfo; }
    const tMarkupController& Controller() const { return FController; }
    const QImage& Picture() const;
    bool Recording() const;
    double LineMarker0 = 0;   // the time of the current frame, seconds
    double StaticMarker0 = 0; // the other windows' fixed marker, seconds
    tMarkupList* List(tMarkupKind kind) const;

    tActionList* alCamera = nullptr;
    tAction* acViewStart = nullptr;
    tAction* acViewStop = nullptr;
    tAction* acViewSetup = nullptr;
    tAction* acViewRecord = nullptr;
    tAction* acViewCompress = nullptr;
    tAction* acViewDisplay = nullptr;
    tAction* acViewSource = nullptr;
    tAction* acVideoFileParam = nullptr;
    tAction* acViewSave = nullptr;

    tActionList* alControl = nullptr;
    tAction* acFileOpen = nullptr;
    tAction* acFileClose = nullptr;
    tAction* acVideoPlay = nullptr;
    tAction* acVideoStop = nullptr;
    tAction* acVideoPause = nullptr;
    tAction* acVideoStep = nullptr;
    tAction* acVideoBack = nullptr;
    tAction* acVideoPlayStep = nullptr;
    tAction* acVideoPlayStepBack = nullptr;
    tAction* acVideoStepSize = nullptr;
    tAction* acProcessInfo = nullptr;
    tAction* acAddProcessSheet = nullptr;
    tAction* acDropProcessSheet = nullptr;

    // The mark-up commands both windows share are members of the tMarkupActions base.
    tActionList* alProcess = nullptr;
    tAction* acActionClear = nullptr;
    tAction* acActionsExport = nullptr;
    tAction* acActionProcess = nullptr;

    QComboBox* cbCamera = nullptr;
    QTabWidget* pcMain = nullptr;
    QWidget* tsCamera = nullptr;
    QScrollArea* scbCamera = nullptr;
    QWidget* pnCamera = nullptr;
    QWidget* tsFile = nullptr;
    QSplitter* slH = nullptr;
    QSplitter* slV = nullptr;
    QScrollArea* scbFile = nullptr;
    // The frame or picture (Image1) and the shapes over it (PaintBox1) in one widget.
    tMarkupView* pbView = nullptr;
    QWidget* pnControl = nullptr;
    QProgressBar* pbNavigate = nullptr;
    QToolBar* tbViewControl = nullptr;
    QWidget* pnProcess = nullptr;
    // The mark-up tool bar, in two rows (the second from the ruler on).
    QWidget* tbProcess = nullptr;
    QTabWidget* pcFile = nullptr;
    tMarkupList* lvPoints = nullptr;
    tMarkupList* lvLines = nullptr;
    tMarkupList* lvAngles = nullptr;
    tMarkupList* lvCircle = nullptr;
    tPanelStatusBar* stbCamera = nullptr;
    QTimer* tmUpdate = nullptr;
    QTimer* tm = nullptr;
    QTimer* tmGrabFrame = nullptr;
    QTimer* tmPlayBack = nullptr;
    // The target frame of a backward playback (the timer's Tag).
    int tmPlayBackTag = 0;

protected:
    void Cleanup() override;
    void FormClose() override;
    void FormResize() override;

private:
    void BuildCameraActions();
    void BuildControlActions();
    void BuildLayout();
    void BuildFilePage();
    void BuildProcessActions();
    QWidget* BuildProcessToolBar(QWidget* parent);
    // The frame and time of the video position into a completed shape; 0 without a video.
    void StampShape(tGraphicObject& shape);
    // Each shape's highlight follows its row's selection.
    void RowSelectionChanged(tMarkupList* list);
    bool PictureShown() const;
    bool DeviceChosen() const;
    bool VideoOpen() const;
    bool StoppedOrPaused() const;
    // Rebuilds the capture through `build` and follows the device of the new build; a device that
    // could not be started is reported.
    template <class F>
    int Rebuild(F&& build);
    void WatchSource();
    void SourceFailed();
    void StopRecording(bool reopen);
    void ShowFrame(const QImage& frame);
    void RefreshLists();
    void ClearLists();
    // The marker time of the player's position, seconds.
    double PositionSeconds() const;
    // Runs a player command whose marker the caller posts itself.
    template <class F>
    void Quietly(F&& command);
    void UpdateMarkerAndPost();
    void PlaceAxis(int height);

    std::unique_ptr<TdxCaptureManager> FCaptureManager;
    tAviFileInfo FAviInfo;
    tMarkupController FController;
    std::unique_ptr<tVideoPlayer> FPlayer;
    bool FInitializing = true;
    QPointer<QLabel> FAttachedImage;
    TfmVideoCompress* FCompressDialog = nullptr;
    QPointer<tCaptureSource> FWatchedSource; // the device whose failure the window hears of
    bool FQuiet = false; // a command posts its marker itself: the completion notice does not
    int FOpenFilter = 3; // the open dialog's filter, kept from one open to the next
};
