/*
 * Works out what a surface graph shows, without drawing it. SetData notes the caller's arrays and
 * the window of them to draw; GetMinMax then turns that window and the fixed limits into display
 * ranges, which Ticks and GLVertex read, so it has to run again after the data, a limit or an
 * inversion changes. The view matrix is kept apart and gathers turns and moves until it is reset.
 * Free functions convert colours, decode keys into commands and place the properties window. The
 * model's fields are public, so loops clamp indices again rather than rely on SetData.
 */
#include "scenarios/Graph3DModel.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

namespace {
constexpr float kTickScale = 0.3f;
constexpr int kMaxTicks = 100;

// Data extremes that let a NaN or an infinity through: such a range then draws no ticks and no mesh
// instead of looping or drawing garbage.
struct tExtremes {
    float Min = 0, Max = 0;
    bool Any = false;
    void Add(float v)
    {
        if (!Any) {
            Min = Max = v;
            Any = true;
        } else if (std::isnan(v) || std::isnan(Min)) {
            // NaN is sticky: once in Min, the test above keeps it there, whereas std::min and
            // std::max could drop it, depending on argument order.
            Min = Max = std::numeric_limits<float>::quiet_NaN();
        } else {
            Min = std::min(Min, v);
            Max = std::max(Max, v);
        }
    }
};

// The last index of a drawn window that lies inside the grid, whatever the fields say.
int LastIndex(int to, int n) { return std::min(to, n - 1); }

// A fixed limit overrides the data extreme; a free one follows the data, so InsideCube later
// compares against the extremes of the current window.
void Resolve(bool fixed, float& limit, float& display, float extreme)
{
    if (fixed)
        display = limit;
    else
        display = limit = extreme;
}

// Keeps a flat range divisible: for min = max = 5 the tolerance is about 5e-5, so max becomes
// about 5.00005. Only the display range moves, the limit keeps its value.
void Widen(float min, float& max)
{
    if (std::fabs(max - min) < std::fabs(max) * 1e-5f + 1e-7f)
        max = std::fabs(max) * 1e-5f + (min + 1e-7f);
}

bool Usable(float min, float max) { return std::isfinite(max - min) && std::fabs(max - min) >= 1e-7f; }

std::string Printf(const char* format, double value)
{
    const int n = std::snprintf(nullptr, 0, format, value);
    if (n <= 0)
        return std::string();
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<size_t>(n));
    return text;
}
} // namespace

tGLColor GLColorOf(TColor color)
{
    return {static_cast<float>(color & 0xFF) / 256.0f, static_cast<float>((color >> 8) & 0xFF) / 256.0f,
            static_cast<float>((color >> 16) & 0xFF) / 256.0f};
}

QColor ToQColor(TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

TColor FromQColor(const QColor& color)
{
    return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8)
           | (static_cast<TColor>(color.blue()) << 16);
}

tGraph3DModel::tGraph3DModel() : FView(BaseView()) {}

bool tGraph3DModel::SetData(const float* const* z, const float* x, int nx, const float* y, int ny, int xFrom,
                            int xTo, int xStep, int yFrom, int yTo, int yStep)
{
    // Checked before anything is stored, so a refused call leaves the previous grid in use.
    if (!z || !z[0] || !x || !y)
        return false;
    nx = std::max(nx, 0);
    ny = std::max(ny, 0);
    xFrom = std::max(xFrom, 0);
    xTo = std::max(xTo, 0);
    yFrom = std::max(yFrom, 0);
    yTo = std::max(yTo, 0);
    FZ = z;
    FX = x;
    FY = y;
    FNX = nx;
    FNY = ny;
    // An index past the end falls back to the last one: with nx = 10, xTo = 50 becomes 9. With nx
    // = 0 both ends become -1, which GetMinMax and ForEachCell reject.
    FXFrom = xFrom < nx ? xFrom : nx - 1;
    FXTo = xTo < nx ? xTo : nx - 1;
    FXStep = xStep > 0 ? xStep : 1;
    FYFrom = yFrom < ny ? yFrom : ny - 1;
    FYTo = yTo < ny ? yTo : ny - 1;
    FYStep = yStep > 0 ? yStep : 1;
    return true;
}

bool tGraph3DModel::SetData(const float* const* z, const float* x, int nx, const float* y, int ny)
{
    return SetData(z, x, nx, y, ny, 0, nx - 1, 1, 0, ny - 1, 1);
}

void tGraph3DModel::NormaliseSteps()
{
    FXStep = std::max(FXStep, 1);
    FYStep = std::max(FYStep, 1);
}

// Each early return leaves the ranges as they were, so a graph without a usable window keeps its
// last ranges, or the 0..1 defaults.
void tGraph3DModel::GetMinMax()
{
    if (!HasData())
        return;
    NormaliseSteps();
    if (FXFrom >= FXTo || FYFrom >= FYTo)
        return;
    const int xLast = LastIndex(FXTo, FNX), yLast = LastIndex(FYTo, FNY);
    if (FXFrom < 0 || FYFrom < 0 || FXFrom > xLast || FYFrom > yLast)
        return;
    tExtremes ex, ey, ez;
    // The index is 64-bit so that adding a large step cannot overflow int before the loop test.
    // Only sampled points count: a window 0..20 with step 7 reads 0, 7 and 14.
    for (long long ix = FXFrom; ix <= xLast; ix += FXStep)
        ex.Add(FX[ix]);
    for (long long iy = FYFrom; iy <= yLast; iy += FYStep)
        ey.Add(FY[iy]);
    for (long long ix = FXFrom; ix <= xLast; ix += FXStep) {
        for (long long iy = FYFrom; iy <= yLast; iy += FYStep)
            ez.Add(FZ[ix][iy]);
    }
    Resolve(FFixXMin, FLimitXMin, FXMin, ex.Min);
    Resolve(FFixXMax, FLimitXMax, FXMax, ex.Max);
    Resolve(FFixYMin, FLimitYMin, FYMin, ey.Min);
    Resolve(FFixYMax, FLimitYMax, FYMax, ey.Max);
    Resolve(FFixZMin, FLimitZMin, FZMin, ez.Min);
    Resolve(FFixZMax, FLimitZMax, FZMax, ez.Max);
    // Widening has to precede the swaps: it lifts max above min, which on an already inverted
    // narrow range would undo the inversion.
    Widen(FXMin, FXMax);
    Widen(FYMin, FYMax);
    Widen(FZMin, FZMax);
    if (InvertX)
        std::swap(FXMin, FXMax);
    if (InvertY)
        std::swap(FYMin, FYMax);
    if (InvertZ)
        std::swap(FZMin, FZMax);
    FCut = (FFixXMin || FFixXMax || FFixYMin || FFixYMax || FFixZMin || FFixZMax) && CutPeriphery;
}

std::optional<double> tGraph3DModel::TickStep(double min, double max)
{
    // Aims at up to eight steps. For 0..1, d is 0.125, scaled to m = 1.25 with scale 0.1 and
    // rounded up to 2: the step is 0.2, giving five intervals.
    const double d = (max - min) / 8;
    // The scaling loops below never end on an infinite span and never start on a zero one.
    if (!std::isfinite(d) || d == 0)
        return std::nullopt;
    double m = std::fabs(d), scale = 1;
    const double sign = d >= 0 ? 1 : -1;
    while (m > 5) {
        m *= 0.1;
        scale *= 10;
    }
    while (m < 0.5) {
        m *= 10;
        scale *= 0.1;
    }
    // m now lies in 0.5..5, and rounding up rather than to the nearest keeps the count of steps at
    // eight or fewer.
    const double nice = m <= 1 ? 1 : m <= 2 ? 2 : 5;
    return nice * scale * sign;
}

std::array<tAxisTicks, 3> tGraph3DModel::Ticks(float cubeSize) const
{
    std::array<tAxisTicks, 3> result;
    if (TickCorner == GCornerNone || TickCorner < GCorner000 || TickCorner > GCornerNone)
        return result;
    const double length = cubeSize / kTickScale;
    const std::pair<double, double> ranges[3] = {{FXMin, FXMax}, {FYMin, FYMax}, {FZMin, FZMax}};
    int counter = 0;
    for (int axis = 0; axis < 3 && counter <= kMaxTicks; ++axis) {
        // Named copies, not a structured binding: the lambda below captures them.
        const double min = ranges[axis].first;
        const double max = ranges[axis].second;
        const std::optional<double> step = TickStep(min, max);
        if (!step)
            continue;
        tAxisTicks& out = result[static_cast<size_t>(axis)];
        out.Step = *step;
        const auto at = [&](double v) { return (v - min) * length / (max - min); };
        // First multiple of the step inside the range: 0.13..1.13 with step 0.2 starts at 0.2.
        // Inverted, 1.13..0.13 with step -0.2 gives ceil(-5.65) = -5, hence 1.0.
        double v = std::ceil(min / *step) * *step;
        for (double p = at(v); p <= length; v += *step, p = at(v)) {
            // The cap also ends the loop for a cube of size 0, where every position is 0 and never
            // exceeds the length. Counting the refused tick brings counter to 101, which stops the
            // outer loop as well.
            if (++counter > kMaxTicks)
                break;
            tTick tick{v, p, QString()};
            if (0.5 < p && p < length - 0.5)
                tick.Label = GPrintF(v, static_cast<float>(std::fabs(*step)));
            out.Ticks.push_back(tick);
        }
    }
    return result;
}

// Bit 0 of c selects the far side along GL y, bit 1 along GL x and bit 2 along GL z; each axis
// uses the two bits across its own direction. The default 6 (110) puts the X ticks on the edge at
// GL x = s, y = 0.
tTickPlacement tGraph3DModel::TickPlacement(GGraphAxis axis, int c, float s, float p, float w, float h)
{
    tTickPlacement t;
    const bool odd = (c & 1) != 0, bit1 = (c & 2) != 0, high = c > 3;
    switch (axis) {
    case GXAxis: {
        t.Corner = QVector3D(bit1 ? s : 0, odd ? s : 0, 0);
        const bool out = c == 2 || c == 6 || c == 7;
        t.TickFrom = QVector3D(0, 0, p);
        t.TickTo = QVector3D(out ? 0.2f : -0.2f, 0, p);
        // A label on the negative side starts its own width further out, so that its text ends
        // where the tick line does.
        t.LabelAt = out ? QVector3D(0.2f, 0, p) : QVector3D(-w - 0.2f, 0, p);
        break;
    }
    case GYAxis: {
        t.Corner = QVector3D(0, odd ? s : 0, high ? s : 0);
        const bool out = c == 4 || c == 6;
        t.TickFrom = QVector3D(p, 0, 0);
        t.TickTo = QVector3D(p, 0, out ? 0.2f : -0.2f);
        // Turned by 90 degrees, text runs towards negative GL z, so here it is the outward side
        // that needs the width added.
        t.LabelAt = out ? QVector3D(p, 0, w + 0.2f) : QVector3D(p, 0, -0.2f);
        t.TurnLabel = true;
        break;
    }
    case GZAxis: {
        t.Corner = QVector3D(bit1 ? s : 0, 0, high ? s : 0);
        const bool out = c == 2 || c == 3;
        t.TickFrom = QVector3D(0, p, 0);
        t.TickTo = QVector3D(out ? 0.2f : -0.2f, p, 0);
        t.LabelAt = out ? QVector3D(0.2f, p - h / 2, 0) : QVector3D(-w - 0.2f, p - h / 2, 0);
        break;
    }
    }
    return t;
}

QString tGraph3DModel::GPrintF(double value, float step)
{
    if (std::fabs(value) < step * 0.0001)
        return QStringLiteral("0");
    // Narrowing to float and choosing decimals by size shows about seven digits: 1234.5 prints as
    // 1234.500 and is trimmed to 1234.5, while 200000 gives 2.00e+05.
    const double v = static_cast<float>(value);
    const double a = std::fabs(v);
    const char* format = a < 0.01 || a > 100000 ? "%#.3g"
                         : a >= 10000           ? "%.2f"
                         : a >= 1000            ? "%.3f"
                         : a >= 100             ? "%.4f"
                         : a >= 10              ? "%.5f"
                                                : "%.6f";
    return RemoveTrailingZeroes(QString::fromStdString(Printf(format, v)));
}

QString tGraph3DModel::RemoveTrailingZeroes(const QString& text)
{
    if (!text.contains(u'.') || text.contains(u'e'))
        return text;
    QString t = text;
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    return t;
}

bool tGraph3DModel::InsideCube(float x, float y, float z) const
{
    // The product is negative between the limits and grows outside them. For 0..10 the bound is 1:
    // 10.05 gives 0.5025 and passes, 10.2 gives 2.04 and fails. The order of the limits does not
    // matter.
    const auto inside = [](float v, float lo, float hi) { return (v - lo) * (v - hi) < 0.01f * (hi - lo) * (hi - lo); };
    return inside(x, FLimitXMin, FLimitXMax) && inside(y, FLimitYMin, FLimitYMax) && inside(z, FLimitZMin, FLimitZMax);
}

bool tGraph3DModel::CanPlaceVertices() const
{
    return Usable(FXMin, FXMax) && Usable(FYMin, FYMax) && Usable(FZMin, FZMax);
}

tGLColor tGraph3DModel::VertexColor(float r) const
{
    // A triangle wave, so the colours run there and back without a jump. With ColorRepeats = 2, r
    // = 0.5 gives t = 1 (DataColor2), r = 0.75 gives 0.5 and r = 1 is back at 0. The floor also
    // folds values outside 0..1, which fixed limits narrower than the data produce.
    float t = static_cast<float>(ColorRepeats) * r * 0.5f;
    t = (t - std::floor(t)) * 2;
    if (t > 1)
        t = 2 - t;
    const auto channel = [t](TColor c1, TColor c2, int shift) {
        const float a = static_cast<float>((c1 >> shift) & 0xFF), b = static_cast<float>((c2 >> shift) & 0xFF);
        return (a * (1 - t) + b * t) / 256.0f;
    };
    return {channel(DataColor1, DataColor2, 0), channel(DataColor1, DataColor2, 8),
            channel(DataColor1, DataColor2, 16)};
}

std::optional<tMeshVertex> tGraph3DModel::GLVertex(float x, float y, float z, float s) const
{
    if (!CanPlaceVertices())
        return std::nullopt;
    // On an inverted range these fractions run backwards, which mirrors both position and colour.
    // Nothing is clamped, so a point beyond a fixed limit lands outside the cube.
    const float nx = (x - FXMin) / (FXMax - FXMin);
    const float ny = (y - FYMin) / (FYMax - FYMin);
    const float nz = (z - FZMin) / (FZMax - FZMin);
    const float r = ColorAxis == GXAxis ? nx : ColorAxis == GYAxis ? ny : nz;
    return tMeshVertex{QVector3D(s * ny, s * nz, s * nx), VertexColor(r)};
}

void tGraph3DModel::ForEachCell(const std::function<void(const std::array<QVector3D, 4>&)>& cell) const
{
    if (!HasData() || FXFrom < 0 || FYFrom < 0)
        return;
    const long long sx = std::max(FXStep, 1), sy = std::max(FYStep, 1);
    const long long xLast = LastIndex(FXTo, FNX), yLast = LastIndex(FYTo, FNY);
    // A cell needs its neighbour one step on: in a window 0..20 with step 7 the cells start at 0
    // and 7, and indices past 14 are not drawn.
    for (long long ix = FXFrom; ix <= xLast - sx; ix += sx) {
        for (long long iy = FYFrom; iy <= yLast - sy; iy += sy) {
            const std::array<QVector3D, 4> corners = {
                QVector3D(FX[ix], FY[iy], FZ[ix][iy]),
                QVector3D(FX[ix + sx], FY[iy], FZ[ix + sx][iy]),
                QVector3D(FX[ix + sx], FY[iy + sy], FZ[ix + sx][iy + sy]),
                QVector3D(FX[ix], FY[iy + sy], FZ[ix][iy + sy]),
            };
            if (FCut && std::none_of(corners.begin(), corners.end(),
                                     [this](const QVector3D& v) { return InsideCube(v.x(), v.y(), v.z()); }))
                continue;
            cell(corners);
        }
    }
}

QMatrix4x4 tGraph3DModel::BaseView()
{
    // QMatrix4x4 multiplies each step on the right, so a vertex meets them in reverse: offset by
    // half the cube, turn about y, tilt about x, then the move away from the eye.
    QMatrix4x4 m;
    m.translate(0, 0.5f, -8);
    m.rotate(45, 1, 0, 0);
    m.rotate(-45, 0, 1, 0);
    m.translate(FCubeBase / 2, FCubeBase / 2, FCubeBase / 2);
    return m;
}

// Data axes lie along GL z (X), GL x (Y) and GL y (Z): a turn or move in data axes is one about or
// along the GL axes in that order. The turns are about the centre, which stays at the origin.
void tGraph3DModel::RotateView(double angle, double ax, double ay, double az)
{
    // Multiplied on the right as well, so the turn is about the cube's own axes as they stand now,
    // not the screen's.
    FView.rotate(static_cast<float>(angle), static_cast<float>(ay), static_cast<float>(az), static_cast<float>(ax));
}

void tGraph3DModel::ShiftView(double dx, double dy, double dz)
{
    FView.translate(static_cast<float>(dy), static_cast<float>(dz), static_cast<float>(dx));
}

void tGraph3DModel::ResetView() { FView = BaseView(); }

// ZoomBy can take Zoom below zero; the absolute value then lets the cube grow again instead of
// turning inside out.
float tGraph3DModel::CubeSize() const { return std::fabs(FCubeBase * static_cast<float>(Zoom)); }

int ClampIndex(int v, int lo, int hi)
{
    if (v < lo)
        return lo;
    if (v <= hi)
        return v;
    return hi < lo ? lo : hi;
}

namespace {
// The numeric keypad digit of a key, also when Num Lock is off and the key arrives as a movement key.
int KeypadDigit(int key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::KeypadModifier))
        return -1;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    return -1;
}

// The movement key a keypad digit stands for without Num Lock, and the reverse.
int DigitOfMovementKey(int key)
{
    switch (key) {
    case Qt::Key_Home: return 7;
    case Qt::Key_PageUp: return 9;
    case Qt::Key_Left: return 4;
    case Qt::Key_Right: return 6;
    case Qt::Key_End: return 1;
    case Qt::Key_PageDown: return 3;
    case Qt::Key_Up: return 8;
    case Qt::Key_Clear: return 5;
    case Qt::Key_Down: return 2;
    default: return -1;
    }
}
} // namespace

tGraphKey GraphKey(int key, Qt::KeyboardModifiers modifiers, bool keypadOnly)
{
    const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    int digit = KeypadDigit(key, modifiers);
    if (digit < 0 && !keypadOnly)
        digit = DigitOfMovementKey(key);
    const double f = (modifiers & Qt::AltModifier) ? 0.1 : 1.0;
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    tGraphKey k;
    const auto turnOrMove = [&](double sign, int axis) {
        k.Command = ctrl ? tGraphKeyCommand::Shift : tGraphKeyCommand::Rotate;
        // Plain 7 turns +10 degrees about X, Ctrl+7 moves -0.2 along it, and Ctrl+Alt+7 moves
        // -0.02.
        k.Amount = ctrl ? -sign * 0.2 * f : sign * 10 * f;
        (axis == 0 ? k.AX : axis == 1 ? k.AY : k.AZ) = 1;
    };
    switch (digit) {
    case 7: turnOrMove(+1, 0); return k;
    case 9: turnOrMove(-1, 0); return k;
    case 4: turnOrMove(+1, 1); return k;
    case 6: turnOrMove(-1, 1); return k;
    case 1: turnOrMove(+1, 2); return k;
    case 3: turnOrMove(-1, 2); return k;
    case 8: k.Command = tGraphKeyCommand::ToggleInvertX; return k;
    case 5: k.Command = tGraphKeyCommand::ToggleInvertY; return k;
    case 2: k.Command = tGraphKeyCommand::ToggleInvertZ; return k;
    default: break;
    }
    // The keypad's decimal key gives ',' under locales that write decimals with a comma.
    if ((keypad && (key == Qt::Key_Period || key == Qt::Key_Comma)) || (!keypadOnly && key == Qt::Key_Delete))
        k.Command = tGraphKeyCommand::NextTickCorner;
    else if (keypad && key == Qt::Key_Asterisk)
        k.Command = tGraphKeyCommand::ZoomReset;
    else if (keypad && key == Qt::Key_Plus)
        k = {tGraphKeyCommand::ZoomBy, 0.1 * f};
    else if (keypad && key == Qt::Key_Minus)
        k = {tGraphKeyCommand::ZoomBy, -0.1 * f};
    else if (keypad && key == Qt::Key_Slash)
        k.Command = tGraphKeyCommand::ToggleFill;
    else if (!keypadOnly && (key == Qt::Key_Return || key == Qt::Key_Enter))
        k.Command = tGraphKeyCommand::ShowControlPage;
    return k;
}

QPoint ControlPagePlace(const QRect& ownerFrame, int graphTop, int graphHeight, const QSize& window,
                        const QRect& screen)
{
    int left;
    // With a screen 0..1920 and a window 300 wide, an owner at 100 and 800 wide gives 900; one at
    // 1500 and 400 wide gives 1200; one at 100 and 1800 wide gives 1620.
    if (ownerFrame.left() + ownerFrame.width() + window.width() < screen.left() + screen.width())
        left = ownerFrame.left() + ownerFrame.width();
    else if (ownerFrame.left() < window.width())
        left = screen.left() + screen.width() - window.width();
    else
        left = ownerFrame.left() - window.width();
    const int top = std::max(screen.top(), ownerFrame.top() + graphTop + graphHeight / 2 - window.height() / 2);
    return QPoint(left, top);
}
