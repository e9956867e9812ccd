/*
 * Draws a surface graph with fixed-pipeline OpenGL in a Qt widget, and turns keys and double
 * clicks into view changes or opens the properties window. Settings, data and view matrix live in
 * FModel; a paint reads them afresh, so a change shows after update(). The set-up of the context
 * comes first: it resets the view and compiles the glyph lists that label texts are made of. Until
 * it succeeds, Rotate, Shift and Reset do nothing and a paint draws nothing.
 */
#include "scenarios/GGraph3D.h"

#include "platform/Guard.h"
#include "scenarios/G3DControl.h"
#include "services/UiPrompts.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QPainterPath>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>

#include <GL/gl.h>
#include <GL/glu.h>

#include <deque>

namespace {
// Glyph outlines are drawn in em units: one em is one unit of the label's space.
constexpr qreal kGlyphPixels = 64;
// Each glyph is filled twice, at depth 0 and this far behind it, in em; no side walls join the
// two.
constexpr float kExtrusion = 0.01f;
constexpr float kTickScale = 0.3f;

// The vertices the tessellator adds where outlines cross; they must live until the polygon ends.
struct tTessStore {
    // A deque, because push_back leaves pointers to earlier elements valid. The tessellator holds
    // these addresses until gluTessEndPolygon, and a vector would move its elements as it grows.
    std::deque<std::array<GLdouble, 3>> Vertices;
};

// The tessellator cuts an outline into primitives and hands them to these callbacks, which pass
// them straight to OpenGL and so into the display list being compiled.
void GLAPIENTRY TessBegin(GLenum type) { glBegin(type); }
void GLAPIENTRY TessEnd() { glEnd(); }
void GLAPIENTRY TessVertex(void* vertex) { glVertex3dv(static_cast<const GLdouble*>(vertex)); }
void GLAPIENTRY TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* store)
{
    // `store` is the pointer given to gluTessBeginPolygon. Only the position of the new vertex is
    // kept: glyph vertices carry no other data, so the neighbours and their weights go unused.
    auto& v = static_cast<tTessStore*>(store)->Vertices;
    v.push_back({coords[0], coords[1], coords[2]});
    *out = v.back().data();
}

// Fills the outline of one glyph at depth `z` (font y runs down, GL y up).
void FillOutline(GLUtesselator* tess, const QList<QPolygonF>& outline, GLdouble z, tTessStore& store)
{
    gluTessBeginPolygon(tess, &store);
    for (const QPolygonF& contour : outline) {
        gluTessBeginContour(tess);
        for (const QPointF& p : contour) {
            // With 64 pixels to the em, the point (32, -64) becomes (0.5, 1, z). The array is
            // passed twice below: as the coordinates to work on, and as the data that comes back
            // to TessVertex.
            store.Vertices.push_back({p.x() / kGlyphPixels, -p.y() / kGlyphPixels, z});
            gluTessVertex(tess, store.Vertices.back().data(), store.Vertices.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
}

void Color(const tGLColor& c) { glColor3f(c.R, c.G, c.B); }
void Vertex(const QVector3D& v) { glVertex3f(v.x(), v.y(), v.z()); }
} // namespace

TGGraph3D::TGGraph3D(QWidget* owner) : QOpenGLWidget(owner)
{
    setObjectName(QStringLiteral("GGraph3D"));
    // The format has to be set before the widget is first shown, as Qt makes the context then.
    setFormat(SurfaceFormat());
    resize(100, 100);
    // Only an owner that is a window is followed. With a panel as owner FOwnerForm stays null, and
    // no keys or hiding reach eventFilter.
    if (owner && owner->isWindow()) {
        FOwnerForm = owner;
        owner->installEventFilter(this);
    }
}

TGGraph3D::~TGGraph3D()
{
    // The properties window is hidden and cut off from the graph before it is deleted, while
    // FModel still exists.
    if (FControlPage) {
        FControlPageCreated = false;
        FControlPage->hide();
        FControlPage->SetGraph(nullptr);
        delete FControlPage.data();
    }
    // Display lists can be deleted only with their context current, which is not a given outside
    // the GL callbacks.
    if (FFontBase && context()) {
        makeCurrent();
        KillFont();
        doneCurrent();
    }
    if (FOwnerForm)
        FOwnerForm->removeEventFilter(this);
}

QSurfaceFormat TGGraph3D::SurfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // The compatibility profile keeps glBegin, the matrix stack and display lists, on which all
    // the drawing rests. This is only a request; InitGL checks what the platform really gave.
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

bool TGGraph3D::SetData(const float* const* z, const float* x, int nx, const float* y, int ny, int xFrom, int xTo,
                        int xStep, int yFrom, int yTo, int yStep)
{
    // The model's answer is passed on and nothing is repainted: the new data shows after Refresh()
    // or another update.
    return FModel.SetData(z, x, nx, y, ny, xFrom, xTo, xStep, yFrom, yTo, yStep);
}

bool TGGraph3D::SetData(const float* const* z, const float* x, int nx, const float* y, int ny)
{
    return FModel.SetData(z, x, nx, y, ny);
}

// A failed set-up sets FInitialized too, so FFailed has to be looked at as well.
bool TGGraph3D::GLReady() const { return FInitialized && !FFailed && context() && context()->isValid(); }

void TGGraph3D::Refresh()
{
    // The paint comes later; the properties window shows the extremes of the range as set now.
    FModel.GetMinMax();
    update();
    if (FControlPage && FControlPage->isVisible())
        FControlPage->ControlUpdate();
}

void TGGraph3D::Rotate(double angle, double ax, double ay, double az)
{
    // InitGL resets the view, so a turn made before it would be lost anyway.
    if (!GLReady())
        return;
    FModel.RotateView(angle, ax, ay, az);
    update();
}

void TGGraph3D::Shift(double dx, double dy, double dz)
{
    if (!GLReady())
        return;
    FModel.ShiftView(dx, dy, dz);
    update();
}

void TGGraph3D::Reset()
{
    if (!GLReady())
        return;
    FModel.ResetView();
    update();
    // The zoom the keys put back must show in an open properties window too.
    if (FControlPage && FControlPage->isVisible())
        FControlPage->ControlUpdate();
}

// A set-up that fails is not tried again; the user hears of it once.
void TGGraph3D::GLFailed()
{
    FFailed = true;
    if (FFailureShown)
        return;
    FFailureShown = true;
    // Not from inside a paint: the box runs an event loop of its own.
    QTimer::singleShot(0, this, [] {
        Guard([] { Prompts().CaptionMessage(tMsgKind::Error, QStringLiteral("GGraph3D Error"),
                                            QStringLiteral("Error initializining OpenGL")); });
    });
}

void TGGraph3D::showEvent(QShowEvent* event)
{
    QOpenGLWidget::showEvent(event);
    // A context that could not be made never reaches initializeGL: look once the show is through.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && !FInitialized && (!context() || !context()->isValid())) {
            // Keeps a later initializeGL from running the set-up after the failure has been
            // reported.
            FInitialized = true;
            GLFailed();
        }
    });
}

void TGGraph3D::initializeGL()
{
    if (FInitialized)
        return;
    if (!InitGL())
        GLFailed();
}

bool TGGraph3D::InitGL()
{
    // Set before the checks, so that a set-up that fails counts as tried.
    FInitialized = true;
    QOpenGLContext* ctx = context();
    // The drawing uses the fixed pipeline of OpenGL 1.x: a core profile has none.
    if (!ctx || !ctx->isValid() || ctx->isOpenGLES() || ctx->format().profile() == QSurfaceFormat::CoreProfile)
        return false;
    FViewWidth = FViewHeight = -1; // the first paint sets the projection up
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    // Equal depths pass, so of two things in the same plane the one drawn later shows.
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    FModel.ResetView();
    BuildFont();
    return true;
}

void TGGraph3D::resizeGL(int, int)
{
    // The projection follows the size at the next paint.
}

void TGGraph3D::ReSizeGLScene()
{
    const int h = FViewHeight > 0 ? FViewHeight : 1;
    // The viewport takes the whole widget while the aspect stays 1: at 400 by 200 the cube looks
    // twice as wide as high.
    glViewport(0, 0, FViewWidth, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect stays 1 whatever the widget's shape, as the picture always was.
    gluPerspective(45, 1.0, 0.1, 500);
    glMatrixMode(GL_MODELVIEW);
    FModel.GetMinMax();
}

void TGGraph3D::paintGL()
{
    // Comes before the early return, so the extremes stay current even where nothing can be drawn.
    FModel.GetMinMax();
    if (!FInitialized || FFailed)
        return;
    // The framebuffer counts device pixels: at a ratio of 1.5 a widget of 300 by 200 needs a
    // viewport of 450 by 300.
    const qreal ratio = devicePixelRatioF();
    const int w = qRound(width() * ratio), h = qRound(height() * ratio);
    if (w != FViewWidth || h != FViewHeight) {
        FViewWidth = w;
        FViewHeight = h;
    }
    // The widget's framebuffer is its own, but the projection is set every paint so that nothing
    // Qt does between frames can leave another one behind.
    ReSizeGLScene();
    DrawGLScene();
}

// Every drawing phase starts from the stored view with the cube's corner at the origin.
void TGGraph3D::ViewPhase(float s)
{
    // The matrix is replaced, not multiplied, so moves and scalings of an earlier phase cannot
    // pile up. The shift by half a side makes the view turn about the cube's centre: with s = 2
    // the corner (0, 0, 0) lands at (-1, -1, -1).
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(FModel.FView.constData());
    glTranslatef(-s / 2, -s / 2, -s / 2);
}

void TGGraph3D::DrawGLScene()
{
    // The correction is written to the model itself: a step of 0 stays 1 after this paint.
    FModel.FXStep = std::max(FModel.FXStep, 1);
    FModel.FYStep = std::max(FModel.FYStep, 1);
    const tGLColor bg = GLColorOf(FModel.BgColor);
    glClearColor(bg.R, bg.G, bg.B, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float s = FModel.CubeSize();
    ViewPhase(s);
    if (FModel.ShowAxes) {
        DrawAxes(s);
        DrawTicks(s);
    }
    // DrawTicks leaves the matrix moved, scaled and perhaps turned for its last label, so the mesh
    // needs the stored view again.
    ViewPhase(s);
    if (!FModel.HasData() || !FModel.ShowData)
        return;
    DrawMesh();
}

void TGGraph3D::DrawAxes(float s)
{
    // The cube's twelve edges, four to an axis: each pair holds the two coordinates that stay
    // fixed while the third runs from 0 to s.
    glBegin(GL_LINES);
    Color(GLColorOf(FModel.YAxisColor)); // along GL x
    for (const auto& [y, z] : {std::pair{0.f, 0.f}, {s, 0.f}, {0.f, s}, {s, s}}) {
        glVertex3f(0, y, z);
        glVertex3f(s, y, z);
    }
    Color(GLColorOf(FModel.ZAxisColor)); // along GL y
    for (const auto& [x, z] : {std::pair{0.f, 0.f}, {s, 0.f}, {0.f, s}, {s, s}}) {
        glVertex3f(x, 0, z);
        glVertex3f(x, s, z);
    }
    Color(GLColorOf(FModel.XAxisColor)); // along GL z
    for (const auto& [x, y] : {std::pair{0.f, 0.f}, {s, 0.f}, {0.f, s}, {s, s}}) {
        glVertex3f(x, y, 0);
        glVertex3f(x, y, s);
    }
    glEnd();
}

void TGGraph3D::DrawTicks(float s)
{
    const std::array<tAxisTicks, 3> ticks = FModel.Ticks(s);
    // The loop index picks from this array and from `ticks`, and is cast to GGraphAxis, so all
    // three must keep the same order.
    const TColor colors[3] = {FModel.XAxisColor, FModel.YAxisColor, FModel.ZAxisColor};
    const int corner = FModel.TickCorner;
    for (int axis = 0; axis < 3; ++axis) {
        for (const tTick& tick : ticks[static_cast<size_t>(axis)].Ticks) {
            const float w = TextWidth(tick.Label);
            const tTickPlacement place = tGraph3DModel::TickPlacement(static_cast<GGraphAxis>(axis), corner, s,
                                                                      static_cast<float>(tick.Pos), w, FZeroHeight);
            ViewPhase(s);
            glTranslatef(place.Corner.x(), place.Corner.y(), place.Corner.z());
            // Corner is applied in cube units; TickFrom, TickTo and LabelAt come after this
            // scaling and so count in em, like the text width.
            glScalef(kTickScale, kTickScale, kTickScale);
            Color(GLColorOf(colors[axis]));
            glBegin(GL_LINES);
            Vertex(place.TickFrom);
            Vertex(place.TickTo);
            glEnd();
            if (tick.Label.isEmpty())
                continue;
            glTranslatef(place.LabelAt.x(), place.LabelAt.y(), place.LabelAt.z());
            // The turn follows the move to LabelAt, so the text turns about its own start and then
            // runs along negative GL z instead of x.
            if (place.TurnLabel)
                glRotatef(90, 0, 1, 0);
            Color(GLColorOf(FModel.TextColor));
            GLTextOut(tick.Label);
        }
    }
}

void TGGraph3D::DrawMesh()
{
    // This has to hold before the loop, where the optional that GLVertex returns is read without a
    // test.
    if (!FModel.CanPlaceVertices())
        return;
    const float s = FModel.CubeSize();
    const bool fill = FModel.Fill;
    // Filled cells share one batch, four vertices to a quad. An outline needs a glBegin and glEnd
    // for each cell, since a line loop closes on its first vertex only at glEnd: three cells make
    // three loops.
    if (fill)
        glBegin(GL_QUADS);
    FModel.ForEachCell([&](const std::array<QVector3D, 4>& corners) {
        if (!fill)
            glBegin(GL_LINE_LOOP);
        for (const QVector3D& c : corners) {
            const std::optional<tMeshVertex> v = FModel.GLVertex(c.x(), c.y(), c.z(), s);
            // A vertex takes the colour current at its call, so the colour goes first; smooth
            // shading then blends the corners across a filled cell.
            Color(v->Color);
            Vertex(v->Pos);
        }
        if (!fill)
            glEnd();
    });
    if (fill)
        glEnd();
}

// Display lists of glyph outlines for the characters 0..254, each ending with its advance, as
// outline fonts of the earlier platform were: label texts are runs of these lists.
void TGGraph3D::BuildFont()
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(static_cast<int>(kGlyphPixels));
    const QFontMetricsF metrics(font);
    FZeroHeight = static_cast<float>(metrics.tightBoundingRect(QStringLiteral("0")).height() / kGlyphPixels);
    // Zero means that no lists could be had. The set-up still succeeds, and GLTextOut then draws
    // no text.
    FFontBase = glGenLists(256);
    if (!FFontBase)
        return;
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return;
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(&TessBegin));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(&TessEnd));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(&TessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&TessCombine));
    // With the nonzero rule a hole whose contour runs the other way, as in "O", stays open, while
    // overlapping strokes fill solid.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0, 0, 1);
    for (int c = 0; c < 255; ++c) {
        const QString text(QChar::fromLatin1(static_cast<char>(c)));
        // Control codes, 0 to 31 and 127 to 159, get a list with a zero advance: they draw nothing
        // and take no room.
        const bool printable = c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
        FAdvance[static_cast<size_t>(c)] = printable ? static_cast<float>(metrics.horizontalAdvance(text) / kGlyphPixels) : 0;
        glNewList(FFontBase + static_cast<GLuint>(c), GL_COMPILE);
        if (printable) {
            QPainterPath path;
            // The baseline starts at the origin, so the parts above it have negative y until
            // FillOutline flips them.
            path.addText(0, 0, font, text);
            const QList<QPolygonF> outline = path.toSubpathPolygons();
            if (!outline.isEmpty()) {
                // One store serves both fills. It may go once they are done, as the list keeps its
                // own copy of the coordinates.
                tTessStore store;
                FillOutline(tess, outline, 0, store);
                FillOutline(tess, outline, -kExtrusion, store);
            }
        }
        glTranslatef(FAdvance[static_cast<size_t>(c)], 0, 0);
        glEndList();
    }
    gluDeleteTess(tess);
}

// The caller makes the context current. The zero left behind makes a second call do nothing and
// GLTextOut draw nothing.
void TGGraph3D::KillFont()
{
    if (FFontBase)
        glDeleteLists(FFontBase, 256);
    FFontBase = 0;
}

void TGGraph3D::GLTextOut(const QString& text)
{
    if (!FFontBase || text.isEmpty())
        return;
    const QByteArray bytes = text.toLatin1();
    // Each byte is an offset from the list base: "A" is 65 and calls list FFontBase + 65. The list
    // base is restored afterwards, but the modelview matrix stays moved by the width of the text.
    glPushAttrib(GL_LIST_BIT);
    glListBase(FFontBase);
    glCallLists(static_cast<GLsizei>(bytes.size()), GL_UNSIGNED_BYTE, bytes.constData());
    glPopAttrib();
}

float TGGraph3D::TextWidth(const QString& text) const
{
    float w = 0;
    // The same Latin-1 bytes as in GLTextOut, so the width matches what is drawn. The cast keeps
    // codes from 128 up from becoming negative indexes where char is signed.
    for (const char c : text.toLatin1())
        w += FAdvance[static_cast<unsigned char>(c)];
    return w;
}

void TGGraph3D::GGraph3DKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (!FModel.ListenKeyb)
        return;
    const tGraphKey k = GraphKey(key, modifiers, false);
    if (k.Command == tGraphKeyCommand::ShowControlPage)
        ShowControlPage();
    else
        ApplyGraphKey(*this, k);
}

// Makes the properties window on first use and keeps it, giving it the graph and the title anew at
// each call. The result is false if making it fails or the graph is destroyed while events run; a
// window already visible is not moved.
bool TGGraph3D::ShowControlPage()
{
    if (!FControlPageCreated) {
        // Set before the attempt, so a constructor that throws is not run again by the next call.
        FControlPageCreated = true;
        if (!Guard([this] { FControlPage = new TGG3DControl(this); }))
            return false;
    }
    // processEvents can run any handler, even one that deletes this graph. The pointer then turns
    // null, and it is tested before any member is read.
    const QPointer<TGGraph3D> self(this);
    QCoreApplication::processEvents();
    if (!self || !FControlPage)
        return self != nullptr;
    FControlPage->SetGraph(this);
    FControlPage->setWindowTitle(FCaption + QStringLiteral(" properties"));
    if (FControlPage->isVisible())
        return true;
    if (FOwnerForm) {
        const QScreen* screen = FOwnerForm->screen();
        const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        const int graphTop = mapTo(FOwnerForm.data(), QPoint(0, 0)).y();
        FControlPage->move(ControlPagePlace(FOwnerForm->frameGeometry(), graphTop, height(), FControlPage->size(),
                                            screenRect));
    }
    FControlPage->show();
    return true;
}

void TGGraph3D::mouseDoubleClickEvent(QMouseEvent* event)
{
    QOpenGLWidget::mouseDoubleClickEvent(event);
    // The guard keeps an error from being thrown into Qt's event dispatch.
    if (FModel.ListenMouse)
        Guard([this] { ShowControlPage(); });
}

// The owner window's keys come here first and go on to the owner; its hiding hides the properties
// window.
bool TGGraph3D::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FOwnerForm) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Only keys that get as far as the owner window arrive here; a focused child that
            // accepts a key keeps it.
            Guard([this, k = key->key(), m = key->modifiers()] { GGraph3DKeyDown(k, m); });
        } else if (event->type() == QEvent::Hide && FControlPageCreated && FControlPage) {
            // Showing the owner again does not bring the window back; that takes another
            // ShowControlPage.
            FControlPage->hide();
        }
    }
    return QOpenGLWidget::eventFilter(watched, event);
}
