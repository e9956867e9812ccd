#pragma once
#include <QColor>
#include <QMatrix4x4>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector3D>
#include <Qt>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A colour as the graph keeps it: 0x00BBGGRR, red in the lowest byte.
using TColor = std::uint32_t;

// Which cube edges carry the ticks: the three digits are bits 2, 1 and 0 of the value.
enum GGraphCorner : int {
    GCorner000,
    GCorner001,
    GCorner010,
    GCorner011,
    GCorner100,
    GCorner101,
    GCorner110,
    GCorner111,
    GCornerNone
};
enum GGraphAxis : int { GXAxis, GYAxis, GZAxis };

// A colour as OpenGL gets it: each channel / 256.
struct tGLColor {
    float R = 0, G = 0, B = 0;
};
tGLColor GLColorOf(TColor color);
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// One tick of an axis: its value, its place along the scaled cube edge and the label drawn there
// (empty when the tick is too close to either end of the edge for a label).
struct tTick {
    double Value = 0;
    double Pos = 0;
    QString Label;
};

struct tAxisTicks {
    double Step = 0; // signed: negative on an inverted axis
    std::vector<tTick> Ticks;
};

// Where one tick goes in the cube scaled by 0.3: the translation to its edge (in cube units, done
// before the scaling), the tick line and the label's start; a Y label is turned 90 degrees about
// GL y.
struct tTickPlacement {
    QVector3D Corner;
    QVector3D TickFrom, TickTo;
    QVector3D LabelAt;
    bool TurnLabel = false;
};

// A mesh vertex in cube coordinates (0..S on every GL axis) with its colour.
struct tMeshVertex {
    QVector3D Pos;
    tGLColor Color;
};

// What a key does to the graph.
enum class tGraphKeyCommand {
    None,
    Rotate,         // Amount degrees about (AX, AY, AZ) in data axes
    Shift,          // by Amount along (AX, AY, AZ) in data axes
    ToggleInvertX,
    ToggleInvertY,
    ToggleInvertZ,
    NextTickCorner,
    ZoomReset,      // Zoom = 1, then the view's reset
    ZoomBy,         // Zoom += Amount
    ToggleFill,
    ShowControlPage // the graph's Enter only
};
struct tGraphKey {
    tGraphKeyCommand Command = tGraphKeyCommand::None;
    double Amount = 0;
    double AX = 0, AY = 0, AZ = 0;
};

// Everything of the surface graph that is not drawing: its settings, the caller's grid, the ranges,
// ticks and labels, vertex colours, the view matrix and the key table. The OpenGL widget draws what
// this works out; tests call it directly.
class tGraph3DModel {
public:
    tGraph3DModel();

    // The grid belongs to the caller and must outlive the graph or the next SetData: the graph
    // only reads it when it paints. z[ix][iy] for ix < nx, iy < ny; x[nx], y[ny].
    // False, changing nothing, when z, z[0], x or y is null.
    bool SetData(const float* const* z, const float* x, int nx, const float* y, int ny, int xFrom, int xTo, int xStep,
                 int yFrom, int yTo, int yStep);
    bool SetData(const float* const* z, const float* x, int nx, const float* y, int ny);
    bool HasData() const { return FZ && FX && FY; }

    // The display ranges from the drawn window of the grid and the fixed limits.
    void GetMinMax();

    // Ticks of the X, Y and Z axes for a cube of edge `cubeSize`, at most 100 over all three;
    // none at all with GCornerNone, and none on an axis whose range is not a finite non-zero span.
    std::array<tAxisTicks, 3> Ticks(float cubeSize) const;
    // The tick step of a display range: nice (1, 2 or 5) times a power of ten, signed like
    // max - min; nothing for a range that is infinite, NaN or 0.
    static std::optional<double> TickStep(double min, double max);
    // Where a tick of `axis` goes for the corner value `corner` (0..7): `pos` along the edge, `w`
    // the label's width and `h` the height of "0" (em units).
    static tTickPlacement TickPlacement(GGraphAxis axis, int corner, float cubeSize, float pos, float w, float h);

    // A tick label: "0" within step / 10000 of zero, else the value as a float in the printf form its
    // size calls for, trailing zeroes of a plain form removed.
    static QString GPrintF(double value, float step);
    // Trailing "0" and then a trailing "." of a text with a "." and no "e".
    static QString RemoveTrailingZeroes(const QString& text);

    // True when every coordinate lies within its limits, widened by 10 % of their span.
    bool InsideCube(float x, float y, float z) const;
    // Vertices can be placed: every display range is finite and at least 1e-7 wide.
    bool CanPlaceVertices() const;
    // The vertex of a grid point in a cube of edge `cubeSize`, with its colour; nothing when the
    // ranges allow no vertices.
    std::optional<tMeshVertex> GLVertex(float x, float y, float z, float cubeSize) const;
    // The colour at `r` (0..1) along the colour axis.
    tGLColor VertexColor(float r) const;
    // Calls `cell` with the four corners (x, y, z) of every cell of the drawn window that is drawn:
    // all of them, or with FCut those with a corner inside the limits.
    void ForEachCell(const std::function<void(const std::array<QVector3D, 4>&)>& cell) const;

    // The view: the base view of a fresh projection with every turn and move since applied.
    static QMatrix4x4 BaseView();
    void RotateView(double angle, double ax, double ay, double az);
    void ShiftView(double dx, double dy, double dz);
    void ResetView();
    float CubeSize() const;

    TColor GetDataColor1() const { return DataColor1; }
    void SetDataColor1(TColor c) { DataColor1 = c; }
    TColor GetDataColor2() const { return DataColor2; }
    void SetDataColor2(TColor c) { DataColor2 = c; }

    // Published settings.
    GGraphCorner TickCorner = GCorner110;
    bool InvertX = false, InvertY = false, InvertZ = false;
    TColor DataColor1 = 0xFF00FF, DataColor2 = 0xFFFFFF;
    TColor XAxisColor = 255, YAxisColor = 65280, ZAxisColor = 0xFF0000;
    double Zoom = 1.0;
    bool ShowAxes = true, ShowData = true, Fill = true;
    TColor BgColor = 0, TextColor = 0xFFFFFF;
    int ColorRepeats = 1;
    GGraphAxis ColorAxis = GZAxis;
    bool ListenKeyb = true, ListenMouse = true;
    bool CutPeriphery = false;

    // The caller's grid and the drawn window of it (inclusive ends, steps at least 1).
    const float* const* FZ = nullptr;
    const float* FX = nullptr;
    const float* FY = nullptr;
    int FNX = 0, FNY = 0;
    int FXFrom = 0, FXTo = 0, FXStep = 1;
    int FYFrom = 0, FYTo = 0, FYStep = 1;

    // Display ranges, limit values and their fix flags.
    float FXMin = 0, FXMax = 1, FYMin = 0, FYMax = 1, FZMin = 0, FZMax = 1;
    float FLimitXMin = 0, FLimitXMax = 1, FLimitYMin = 0, FLimitYMax = 1, FLimitZMin = 0, FLimitZMax = 1;
    bool FFixXMin = false, FFixXMax = false, FFixYMin = false, FFixYMax = false, FFixZMin = false, FFixZMax = false;
    bool FCut = false;

    static constexpr float FCubeBase = 2.6f;
    QMatrix4x4 FView;

private:
    void NormaliseSteps();
};

// The properties window's index fields: lo when v < lo; v when v <= hi; otherwise hi, or lo when
// hi < lo.
int ClampIndex(int v, int lo, int hi);

// The graph's keys (keypadOnly false: the owner window's keys, arrows and editing keys included)
// or the properties window's (keypadOnly true: numeric keypad only, no Enter). Alt gives a tenth
// of the step, Ctrl moves instead of turning.
tGraphKey GraphKey(int key, Qt::KeyboardModifiers modifiers, bool keypadOnly);

// Where the properties window goes beside its owner window: right of it when it fits on the
// screen, else against the screen's right edge when the owner is near the left, else left of the
// owner; vertically centred on the graph, never above the screen.
QPoint ControlPagePlace(const QRect& ownerFrame, int graphTop, int graphHeight, const QSize& window,
                        const QRect& screen);
