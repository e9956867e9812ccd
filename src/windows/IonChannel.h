#pragma once
#include "windows/StreamDecoders.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QToolBar;
class QToolButton;
class TfmCalibrate;
class TfmDatMeasureMDI;
class tCalibrationSession;
namespace chart {
class LineMarker;
class Plot;
class Series;
} // namespace chart

// One channel of an ion-selective electrode sensor: which quantity the sensor delivers on it
// ("SENSOR<d>"), which of its two tables it uses ("TABLE<d>", base or user), its value range,
// caption and units (the channel-suffixed keys), its chart and markers, and the run's points.
// The window holds one per channel, the digit d being the channel's number.
//
// The limits, caption and units live in the window's own fields (channel 0 in the framework's
// FMinY/FMaxY/FCaption/FUnits); the channel reads and writes them through references.
class tIonChannel : public QObject {
    Q_OBJECT
public:
    struct tFields {
        double& Min;
        double& Max;
        QString& Caption;
        QString& Units;
    };
    struct tForm {
        int Digit = 0;
        QStringList Quantities; // cbCh<d>'s items: the index is the number sent after "SENSOR<d>="
        int Selected = 0;       // the item selected at first (-1: none)
        QString Label;          // lbCh<d>'s text; empty: no label
        QColor Colour;          // the line's and the label's colour
    };

    tIonChannel(TfmDatMeasureMDI& Window, const tForm& Form, tFields Fields);

    const int Digit;
    chart::Plot* Plot = nullptr;
    chart::Series* Line = nullptr;
    chart::LineMarker* LineMarker = nullptr;
    chart::LineMarker* StaticMarker = nullptr;
    QToolBar* tlbChannel = nullptr;
    QLabel* lbCh = nullptr;
    QComboBox* cbCh = nullptr;
    QToolButton* tbBase = nullptr;
    QToolButton* tbUser = nullptr;

    // The request word with the channel's digit ("SENSOR" -> "SENSOR1").
    QByteArray Key(const char* Word) const;

    // Answers (all read the trimmed text).
    // "MIN_VALUE<d>=?" / "MAX_VALUE<d>=?": a number ('.' or ',') into the channel's limit and the
    // chart's left axis; a text that is no number raises EConvertError, the range unchanged.
    void OnGetMinValue(const QByteArray& Answer, bool& Handled);
    void OnGetMaxValue(const QByteArray& Answer, bool& Handled);
    // "TABLE<d>=?": 'B' or 'U' pushes its button down; another single character is reported in
    // a box captioned "Warning", the buttons as they were.
    void OnGetTable(const QByteArray& Answer, bool& Handled);
    // "SENSOR<d>=?": one character selects the quantity of that number (one without an item
    // clears the choice); longer answers change nothing. Nothing is sent.
    void OnGetSensor(const QByteArray& Answer, bool& Handled);
    void OnGetCaption(const QByteArray& Answer, bool& Handled);
    // Stores the units and names the chart's value axis "caption, units" (", units" only when
    // there are units).
    void OnGetUnits(const QByteArray& Answer, bool& Handled);

    // Requests.
    // Init: the quantity, the table, the range, the caption and the units.
    void Query();
    // The user chose a quantity: it is sent, the axis named after it, then the table, range,
    // caption and units read again.
    void cbChChange();
    // The user chose a table ('B' or 'U'): it is sent and the range read again.
    void UseTable(char Table);
    void QueryRange();

    // A range the window set itself (an uploaded table's): into the channel's limits.
    void SetRange(double Min, double Max);
    double Min() const { return FFields.Min; }
    double Max() const { return FFields.Max; }

    // Runs. Start: zoom and pan off, the value axis on the channel's range, the X axis from MinX
    // (or, continuing, the page of the line's last point), markers hidden, controls off, the
    // averaging restarted with Count values a point. Stop: zoom, pan and controls back.
    void Start(bool Continue, double MinX, double MaxX, int Count);
    void Stop();
    // Feeds the block's values: every completed group is one point, placed by the measuring mode
    // (time: the middle of the group). True when a group was completed.
    bool AddValues(const std::vector<double>& Values, double Period);
    // The count of the next group (the window's averaging edit).
    std::function<int()> NextCount;

    // "caption = value" of the line's last point, by the window's Y format.
    QString StatusItem() const;
    // The caption of the chart's value axis.
    QString YCaption() const;
    bool LastValue(double& Value) const;

private:
    void SendRange();

    TfmDatMeasureMDI& FWindow;
    tFields FFields;
    tAveraging FAveraging;
};

// The channels of an electrode window with what they share: the read-out label lbData and the
// marker button bb0 on the top chart, the calibration session and the table edit, the status
// line, the export and the marker clicks.
class tIonChannels : public QObject {
    Q_OBJECT
public:
    tIonChannels(TfmDatMeasureMDI& Window, tCalibrationSession& Session);

    void Add(tIonChannel* Channel);
    const std::vector<tIonChannel*>& Channels() const { return FChannels; }
    tIonChannel& operator[](int i) const { return *FChannels.at(size_t(i)); }

    QLabel* lbData = nullptr;
    QToolButton* bb0 = nullptr;
    // The calibration dialog while a table edit is open, else null.
    QPointer<TfmCalibrate> FCalibrate;
    tCalibrationSession& Session;

    // A table edit of Channel's table Table: the dialog, the open request (the window's dialect),
    // the points read, the raw reading polled, the upload on OK; "CLOSE" on every path, then the
    // channel's range read again.
    void EditTable(tIonChannel& Channel, char Table);
    // The channel whose table an edit has open (its range takes an upload's), or null.
    tIonChannel* Edited() const { return FEdited; }

    // Answers that belong to an open edit; false when none is open.
    bool TakeMin(const QByteArray& Answer);
    bool TakeMax(const QByteArray& Answer);
    bool TakeLength(const QByteArray& Answer);
    bool TakeRaw(const QByteArray& Answer);
    bool TakePoint(const QByteArray& Answer);

    // Runs of every channel (see tIonChannel), markers hidden, bb0 hidden during the run.
    void Start(bool Continue, double MinX, double MaxX, int Count);
    void Stop();
    // A block of Channel's values; the status line and the axes follow the newest point.
    void AddValues(const std::vector<double>& Values, int Channel, double Period);
    bool GetValue(int Channel, double& Value) const;
    void SetXRange(double Min, double Max);

    // The status line: once every line has points, each channel's "caption = y", then the X
    // caption and the last X of the first line, tab-separated.
    QString StatusText() const;
    // The X caption, each channel's value caption ("1: ", "2: " before them when there are two),
    // then one row per point as far as every line goes.
    void Export(QStringList& Lines) const;

    // A mouse button released over Channel's chart at the value X. Nothing while bb0 is hidden
    // (before the first run ends, during a run) or while the chart's line is empty.
    void MouseUp(tIonChannel& Channel, Qt::MouseButton Button, double X);
    // The marker readings of every channel, then WM_MARKERS_SYNC.
    void bb0Click();
    // bb0 at the top right of the first chart, below the control bar.
    void FormResize();
    // The read-out's exact text (lines end in CR LF).
    const QString& LabelText() const { return FLabelText; }

private:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void SetLabel(const QString& Text);
    QString XCaption() const;
    QString FormatX(double X) const;
    QString FormatY(double Y) const;

    TfmDatMeasureMDI& FWindow;
    std::vector<tIonChannel*> FChannels;
    tIonChannel* FEdited = nullptr;
    QString FLabelText;
};
