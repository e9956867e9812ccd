#pragma once
#include "scenarios/Graph3DModel.h"

#include <QWidget>

#include <functional>

class IGraph3D;
class TGG3DHelp;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "3D Graph properties": every display setting of one surface graph, and its view turned and
// moved with arrow buttons and the numeric keypad. The graph opens it on a double click or Enter
// and gives it itself; a tool window of its own beside the graph's window.
class TGG3DControl : public QWidget {
    Q_OBJECT

public:
    explicit TGG3DControl(QWidget* owner = nullptr);
    ~TGG3DControl() override;

    // The graph the window edits (not owned; the graph outlives its window).
    void SetGraph(IGraph3D* graph) { FGraph = graph; }
    IGraph3D* Graph() const { return FGraph; }
    TGG3DHelp* Help() const { return FHelp; }

    // Graph to controls.
    void ControlUpdate();
    // Controls to graph; a text that is no number stops it with a conversion error, the settings
    // read before it applied.
    void Refresh();

    void ResetClick();
    void HideButtonClick();
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    QLineEdit* AddEdit(const char* name, const QString& text, int x, int y, int w);
    QCheckBox* AddCheck(const char* name, const QString& text, int x, int y, int w);
    QPushButton* AddButton(const char* name, const QString& text, int x, int y, int w);
    QLabel* AddLabel(const QString& text, int x, int y, int w);
    // Runs `fn` inside the program's exception guard: a handler's error is shown, never thrown on.
    void Handle(const std::function<void()>& fn);
    void ChooseColor(TColor& color);
    void ShowAxisColors();

    IGraph3D* FGraph = nullptr;
    TGG3DHelp* FHelp = nullptr;
    bool FUpdating = false;

    QLineEdit *XF, *XT, *XS, *YF, *YT, *YS;
    QCheckBox *InvXBox, *InvYBox, *InvZBox, *FillBox, *ShowAxes, *ShowData, *CutPeriphery;
    QCheckBox *XMinC, *XMaxC, *YMinC, *YMaxC, *ZMinC, *ZMaxC;
    QLineEdit *XMin, *XMax, *YMin, *YMax, *ZMin, *ZMax;
    QSpinBox *SizeEdit1, *ColorRepeats;
    QComboBox *ColorAxis, *TickCorner;
    QLabel *XLabel, *YLabel, *ZLabel;
    QPushButton* BitBtn[12];
};
