#pragma once
#include "scenarios/IGraph3D.h"

#include <QOpenGLWidget>
#include <QPointer>
#include <QSurfaceFormat>

#include <array>

class TGG3DControl;

// A surface z = f(x, y) over a rectangular grid, drawn with OpenGL as a coloured mesh inside an
// axes cube with numbered ticks. Its owner window's keys turn, move and zoom it (while ListenKeyb);
// a double click (while ListenMouse) or Enter opens its properties window. Nothing of the program
// hosts one: it is a reusable control.
//
//   TGGraph3D graph(&window);                                    // `window` a top-level widget
//   graph.SetData(z.data(), x.data(), nx, y.data(), ny);          // the arrays stay the caller's
//   graph.Refresh();
class TGGraph3D : public QOpenGLWidget, public IGraph3D {
    Q_OBJECT

public:
    // A top-level `owner` lends the graph its keys and hides the properties window when it hides;
    // any other owner gets no hooks.
    explicit TGGraph3D(QWidget* owner);
    ~TGGraph3D() override;

    // What the graph asks of OpenGL: 2.1 with the fixed pipeline (compatibility profile), a depth
    // buffer and double buffering.
    static QSurfaceFormat SurfaceFormat();

    tGraph3DModel& Model() override { return FModel; }
    const tGraph3DModel& Model() const { return FModel; }

    // See tGraph3DModel::SetData: false, changing nothing, when an array is missing. No repaint.
    bool SetData(const float* const* z, const float* x, int nx, const float* y, int ny, int xFrom, int xTo, int xStep,
                 int yFrom, int yTo, int yStep);
    bool SetData(const float* const* z, const float* x, int nx, const float* y, int ny);

    void Refresh() override;
    void Rotate(double angle, double ax, double ay, double az) override;
    void Shift(double dx, double dy, double dz) override;
    void Reset() override;

    // Opens the properties window beside the owner window; false when it could not be made.
    bool ShowControlPage();
    TGG3DControl* ControlPage() const { return FControlPage; }

    // The owner window's key handler: the key table while ListenKeyb.
    void GGraph3DKeyDown(int key, Qt::KeyboardModifiers modifiers);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption) { FCaption = caption; }

    // The owner whose keys and hiding the graph follows; null for an owner that is no window.
    QWidget* OwnerForm() const { return FOwnerForm; }
    // OpenGL was set up and draws.
    bool GLReady() const;

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int w, int h) override;
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InitGL();
    void GLFailed();
    void ReSizeGLScene();
    void DrawGLScene();
    void DrawAxes(float s);
    void DrawTicks(float s);
    void DrawMesh();
    void ViewPhase(float s);
    void BuildFont();
    void KillFont();
    void GLTextOut(const QString& text);
    float TextWidth(const QString& text) const;

    tGraph3DModel FModel;
    QString FCaption;
    QPointer<QWidget> FOwnerForm;
    QPointer<TGG3DControl> FControlPage;
    bool FControlPageCreated = false;

    bool FInitialized = false;
    bool FFailed = false;
    bool FFailureShown = false;
    int FViewWidth = 0, FViewHeight = 0;
    unsigned int FFontBase = 0;
    std::array<float, 256> FAdvance{};
    float FZeroHeight = 0;
};
