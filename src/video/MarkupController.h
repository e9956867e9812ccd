#pragma once
// The mouse logic of shape mark-up, shared by the picture mark-up window and the mark-up page of
// the camera window: which shape a click makes or completes, what a drag moves, what is drawn in
// which colour. No widgets: the window gives it mouse positions in picture pixels and is told,
// through the callbacks, what to show.

#include "video/GraphicObjects.h"
#include "windows/PictureMarkup.h"

#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The drawing tools; exactly one is chosen at any time.
enum class tMarkupTool { Move, Point, Line, Angle, Circle, Axis };

// The list a tool's shapes go to; none for the selection and axis tools.
std::optional<tMarkupKind> KindOfTool(tMarkupTool tool);

// What tells the two mark-up windows apart.
struct tMarkupPolicy {
    // How a typed ruler length is read.
    enum class tRulerParse {
        Tolerant, // "." or ","; a text that is no number changes nothing and says nothing
        Locale,   // the locale's separator only; a text that is no number raises EConvertError
    };

    QColor AxisColor;
    // The axis, while it is grabbed, is drawn once more after the shapes: in the axis colour, or
    // like every other shape.
    bool GrabbedAxisInAxisColor = false;
    // Stamps a completed shape (and a grabbed axis at the click) with its frame and time.
    std::function<void(tGraphicObject& shape)> Stamp;
    // A placed axis refreshes every list row at once, or none until the next drag or ruler change.
    bool AxisRefreshesRows = false;
    // The current-frame filter may hide shapes of other frames.
    bool FrameFilter = false;
    tRulerParse RulerParse = tRulerParse::Tolerant;
    // The list page shown first.
    tMarkupKind FirstPage = tMarkupKind::Circles;

    // The picture mark-up window: a yellow axis, shapes stamped 0, every row follows a new axis.
    static tMarkupPolicy Picture();
    // The camera window: a lime axis, shapes stamped by `stamp`, the frame filter.
    static tMarkupPolicy Camera(std::function<void(tGraphicObject& shape)> stamp);
};

// One shape to draw and its colour, in drawing order.
struct tMarkupDrawItem {
    tGraphicObject* Shape = nullptr;
    QColor Color;
};

class tMarkupController {
public:
    explicit tMarkupController(tMarkupPolicy policy);
    ~tMarkupController();
    tMarkupController(const tMarkupController&) = delete;
    tMarkupController& operator=(const tMarkupController&) = delete;

    // What the window does on the controller's word. Unset callbacks are skipped.
    std::function<void()> OnRepaint;
    // A shape was completed and appended: add its row to the list of `kind`.
    std::function<void(tMarkupKind kind, tGraphicObject* shape)> OnShapeAdded;
    // Every read-out may have changed: rewrite every row of the four lists.
    std::function<void()> OnRefreshRows;
    // A drag moved a shape: the rows follow on the list timer, not per mouse step.
    std::function<void()> OnDragStep;
    // The chosen tool changed (also when the controller went back to the selection tool).
    std::function<void(tMarkupTool tool)> OnToolChanged;

    const tMarkupPolicy& Policy() const { return FPolicy; }

    // The mouse, in picture pixels. Press takes any button; Click is the left button released
    // inside the picture and comes before that release's Release.
    void Press(int x, int y);
    void Move(int x, int y);
    void Release();
    void Leave();
    // Raises "Point is NULL" when a shape under construction offers no free point.
    void Click(int x, int y);

    tMarkupTool Tool() const { return FTool; }
    // Chooses a tool: a shape under construction is discarded (never the axis) and any drag ends.
    void ToolChanged(tMarkupTool tool);
    // Keep the drawing tool after a shape is completed, rather than going back to selection.
    bool Pinned() const { return FPin; }
    void SetPinned(bool pin) { FPin = pin; }

    // The shapes, the axis first (when there is one); the controller owns them.
    const std::vector<std::unique_ptr<tGraphicObject>>& Objects() const { return FObjects; }
    // The axis when the first object is one.
    tAxis* Axis() const;
    // Puts `axis` in as the first object, replacing (and freeing) any axis there.
    void SetAxis(std::unique_ptr<tAxis> axis);
    // Frees the shape under construction and every shape; with `keepAxis` the axis stays, as
    // the only object.
    void Clear(bool keepAxis = false);
    // Removes and frees a completed shape; false when it is not one of the objects (or is the axis).
    bool Remove(tGraphicObject* shape);

    // The shape under construction, or the axis while it is grabbed; null otherwise.
    tGraphicObject* Current() const { return FCurrent; }
    tGraphicObject* Dragged() const { return FDragged; }
    bool Dragging() const { return FDragging; }
    // Highlights `shape` (a list row was clicked) and makes it what the next drag moves.
    void SelectFromList(tGraphicObject* shape);

    // The colour of every shape but the axis.
    QColor ShapeColor() const { return FShapeColor; }
    void SetShapeColor(QColor color) { FShapeColor = color; }
    // The current-frame filter (only where the policy has it).
    bool FrameFilterOn() const { return FFilter; }
    void SetFrameFilter(bool on) { FFilter = on; }
    // What is drawn, in order and colour: the axis, the other shapes (those of `currentFrame`
    // only while the filter is on), then the shape under construction or the grabbed axis.
    std::vector<tMarkupDrawItem> DrawList(int currentFrame = 0) const;

    // The axis's ruler length as the input box offers it ("0.0#").
    QString RulerText() const;
    // Reads a typed ruler length by the policy; true when it was taken (and the rows refreshed).
    bool SetRulerText(const QString& text);

private:
    void Repaint();
    // Forgets what a drag or a hover holds: called before any shape is freed.
    void ForgetDrag();
    bool IsAxis(const tGraphicObject* shape) const;
    void CreateShape(int x, int y);
    void Complete();
    void MoveAxisEnds(tAxis& axis, int dx, int dy);

    tMarkupPolicy FPolicy;
    std::vector<std::unique_ptr<tGraphicObject>> FObjects;
    // The shape under construction, owned here until it is complete.
    std::unique_ptr<tGraphicObject> FUnfinished;
    // FUnfinished, or the grabbed axis (never freed through this pointer), or null.
    tGraphicObject* FCurrent = nullptr;
    tGraphicObject* FDragged = nullptr;
    bool FDragging = false;
    int FLastX = 0;
    int FLastY = 0;
    tMarkupTool FTool = tMarkupTool::Move;
    bool FPin = false;
    bool FFilter = false;
    QColor FShapeColor = QColor(0xFF, 0xFF, 0x00);
};
