#pragma once
#include "windows/DatChartMDIFM.h"

class QTimer;
class QToolBar;
class QToolButton;

// The syringe pump J757: the volume it reports, in millilitres, against time. Its tool bar sets the
// volume to zero, moves the plunger down or up while a direction button stays down (a request every
// 50 ms) and sets the syringe's inner diameter. The buttons stay usable during a run.
//
// Time base: each block of values is taken to span 0.1 s, its values spread evenly over it; the
// sampling period is not used. The first point of a run sits at 0. A left click on the chart reads
// the nearest point.
class TfmJ757 : public TfmDatChartMDI {
    Q_OBJECT
public:
    explicit TfmJ757(IMainServices* mainServices, QWidget* parent = nullptr);

    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr; // "0": volume to zero
    QToolButton* ToolButton2 = nullptr; // "v": down while pressed
    QToolButton* ToolButton3 = nullptr; // "^": up while pressed
    QToolButton* ToolButton4 = nullptr; // "d": the syringe's diameter
    QTimer* tm = nullptr;

    virtual void ToolButton1Click();
    virtual void ToolButton2Click(QObject* Sender);
    virtual void ToolButton3Click(QObject* Sender);
    virtual void ToolButton4Click();
    virtual void tmTimer();

protected:
    bool PlacePoint(double Y) override;

private:
    // A direction button pressed: the other one is raised, the timer runs while this one is down.
    void DirectionClick(QObject* Sender, QToolButton* Pressed, QToolButton* Other);
    // Sends with answer length 0; nothing while an earlier request or a box of this window is
    // still open (a timer tick inside a modal error box would otherwise queue up requests).
    void Send(const QByteArray& Command);

    double FStep = 0;   // seconds between two values of the current block
    bool FBusy = false; // a request or a box of this window is in progress
};
