#pragma once
#include "windows/DatChartMDIFM.h"

class QTimer;
class QToolBar;
class QToolButton;

// Between runs and during them: the left button puts the moving marker on the nearest point with
// its distances from the fixed marker's point, the right button the fixed marker; both tell the
// other windows. An empty line reads nothing.
class tMotorMouseForm : public tChartMouseForm {
public:
    void MouseUp(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, double Y) override;
};

// The motorised position sensor J357: the carriage's position in millimetres against time. Its
// tool bar steps the motor backwards or forwards while a direction button stays down (a step
// every 100 ms) and sends the carriage to zero; before it moves the motor, and before a run, the
// window asks the sensor whether it is ready. Every position plotted is also handed to the
// dependency plot as the abscissa of its next point.
class TfmJ357 : public TfmDatChartMDI {
    Q_OBJECT
public:
    explicit TfmJ357(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;
    void InitExperiment(const tMySensor& Sensor) override;
    bool IsReady() override;
    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
    void SyncStaticMarker(const tMarkerMoved& Source) override;
    void SyncLineMarker(const tMarkerMoved& Source) override;

    // The Y of the fixed marker's point (its index, else the point nearest its position).
    double StaticY() const;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr; // "> 0 <"
    QToolButton* ToolButton2 = nullptr; // "Назад"
    QToolButton* ToolButton3 = nullptr; // "Вперед"
    QTimer* tm = nullptr;
    int Ready() const { return FReady; }

    virtual void ToolButton1Click();
    virtual void ToolButton2Click(QObject* Sender);
    virtual void ToolButton3Click(QObject* Sender);
    virtual void tmTimer();

protected:
    virtual void OnStep(const QByteArray& Request, const QByteArray& Answer, bool& Handled);

private:
    void DirectionClick(QObject* Sender, QToolButton* Pressed, QToolButton* Other);
    void StopStepping();

    bool FStepping = false; // a step request is out (a box of its answer may be open)
    bool FStepAnswered = false;
};
