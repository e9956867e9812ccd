#pragma once
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class IMainServices;
class tDataGrid;
class tField;
class QAction;
class QToolBar;
class QToolButton;
class QHBoxLayout;
class tBandLayout;
class QVBoxLayout;

// What a closing window tells the main window (WM_SENSOR_WINDOW_CLOSED): values only, so the
// message stays meaningful after the window itself is gone.
struct tSensorWindowClosed {
    int Tag = 0;                // the sensor index (-1 camera window, -2 dependency plot)
    bool SwitchingSensor = false; // a multi-sensor device accepted a switch of its active sensor
    QString HardwareSensorCode; // the hardware sensor chosen in the window's list, when any
    QRect Geometry;             // the window's frame (its MDI sub-window) in the MDI area
};

// While one lives, what the windows' ending saves (FormDestroy in Teardown) cannot write is
// gathered here instead of shown in one box per window: the windows share the settings file, so a
// full disk at exit said the same in as many boxes as there were windows. ThrowGathered() then
// raises one error with every different reason once, each naming its file. One at a time, on the
// GUI thread.
class tTeardownFailures {
public:
    tTeardownFailures();
    ~tTeardownFailures();
    tTeardownFailures(const tTeardownFailures&) = delete;
    tTeardownFailures& operator=(const tTeardownFailures&) = delete;

    // The one gathering now, or null.
    static tTeardownFailures* Current();
    void Add(const QString& message);
    // Throws Exception with the gathered reasons, a blank line between two; nothing when none.
    void ThrowGathered();

private:
    QStringList FMessages;
    tTeardownFailures* FOuter = nullptr;
};

// The base of every MDI child: sensor windows and the camera window.
//
// Layout: the control bar cbMDI at the top (derived windows add their tool bars and controls to
// it as bands; tbMDI is the first band) and the client area below it, which derived windows fill
// (ClientLayout). The form is meant to be the widget of a QMdiSubWindow; on its own it is a
// top-level window (tests).
//
// Life: the constructor builds the form and calls no virtual. Closing runs FormCloseQuery, then
// FormClose (which posts WM_SENSOR_WINDOW_CLOSED while PostOnClose is set) and Teardown. Teardown is
// the one way a window ends: FormDestroy, Cleanup, then deferred deletion of the form (and of its
// sub-window), each exactly once. Whoever ends a window without closing it (the main window
// replacing a multi-sensor window, or shutting down) calls Teardown() instead of deleting it; the
// destructor calls no virtual.
//
// Handlers named like the form's events (FormShow, FormResize, FormClose, ...) are protected
// virtuals: a derived window replaces one by overriding it, or chains to the base's.
class TfmMDI : public QWidget {
    Q_OBJECT
public:
    explicit TfmMDI(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmMDI() override;

    IMainServices* MainServices() const { return FMain; }

    // The sensor index of the window (see tSensorWindowClosed::Tag).
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    // While set (the default), closing posts WM_SENSOR_WINDOW_CLOSED. The main window clears it on
    // a window that it closes and re-creates itself.
    bool PostOnClose() const { return FPostOnClose; }
    void SetPostOnClose(bool post) { FPostOnClose = post; }

    // The caption; also the MDI sub-window's title.
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    // Ends the window: FormDestroy, Cleanup, deferred deletion. Safe to call more than once.
    void Teardown();
    bool IsTornDown() const { return FTornDown; }
    // The program ends without returning to its event loop (the display was lost): the window
    // ends what its threads write to files, without reaching the display, and is left as it is.
    // Base: nothing.
    virtual void EndWithoutLoop() {}

    // The frame of the window in its MDI area (the sub-window's geometry), or its own geometry.
    QRect FrameGeometry() const;

    // Processing-table fields whose name begins with Name taken without its '-', in field order;
    // nothing while there is no processing window. The int is not used. Sensor windows narrow the
    // lookup (TfmMeasureMDI).
    virtual void GetFields(QList<tField*>& Fields, const QString& Name, int);
    // Writes one reading through the processing window's grid (::WriteFieldValue).
    void WriteFieldValue(tDataGrid& Grid, const QList<tField*>& Fields, double Value);

    QWidget* cbMDI = nullptr;   // the control bar
    QToolBar* tbMDI = nullptr;  // its first band

protected:
    // Adds a band (a tool bar or a control) to cbMDI, after the existing ones (with a position:
    // before the band at that index, 0 the left end).
    void AddBand(QWidget* band, int position = -1);
    // A band of text-only buttons added to cbMDI; AddTextButton fills it.
    QToolBar* AddButtonBand(const QString& name);
    // A text button at the end of `band`; a checkable one stays down until clicked again.
    static QToolButton* AddTextButton(QToolBar& band, const char* name, const QString& caption, bool checkable);
    // Puts `action` first in tbMDI, so the window's own command stays in view in a narrow window,
    // and names its button; the button, or null.
    QToolButton* PutFirstInToolBar(QAction* action, const QString& buttonName);
    // The layout of the client area below the control bar.
    QVBoxLayout* ClientLayout() const { return FClientLayout; }
    // The form's outer layout: control bar, client area; windows may add a status bar at its end.
    QVBoxLayout* FormLayout() const { return FFormLayout; }

    // Frees what the window owns beyond its child widgets (dialogs, timers, lists). Base: nothing.
    virtual void Cleanup();
    // The form's destroy event; base: nothing (sensor windows save their settings here).
    virtual void FormDestroy();
    // Closing is always allowed in the base.
    virtual void FormCloseQuery(bool& CanClose);
    // Posts WM_SENSOR_WINDOW_CLOSED with ClosedMessage() while PostOnClose is set.
    virtual void FormClose();
    // What FormClose posts; sensor windows add their switching state.
    virtual tSensorWindowClosed ClosedMessage() const;
    // The form was shown; base: lays the window out again (FormResize).
    virtual void FormShow();
    // The form's size (or its control bar's height) changed; windows arrange their charts here.
    virtual void FormResize();
    // Whether the window is low (four windows tiled on one screen): its tool bands, read-outs and
    // charts then take their compact form, and charts stacked in a splitter stand side by side.
    bool IsCompact() const { return FCompact; }
    // The window became low or high again, before FormResize; windows that place controls of
    // their own differently when low do so here. Base: nothing.
    virtual void FormCompact(bool Compact);

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IMainServices* FMain;
    int FTag = 0;
    bool FPostOnClose = true;
    bool FTornDown = false;
    // Takes the compact form below a height, or the designed one above it (on every resize).
    void ArrangeForHeight();

    bool FCompact = false;
    tBandLayout* FBandLayout = nullptr;
    QVBoxLayout* FClientLayout = nullptr;
    QVBoxLayout* FFormLayout = nullptr;
};
