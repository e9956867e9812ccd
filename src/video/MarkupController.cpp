/*
 * Turns mouse events into finished shapes and drags. With a drawing tool, Click starts a shape in
 * FUnfinished, Move pulls its free point along, and the click that pins it hands it to FObjects
 * through Complete. With the selection tool, Press picks FDragged, Move shifts it and Release lets
 * go. FDragged and FCurrent are plain pointers into the owned shapes, so they have to be dropped
 * whenever their shape is freed. An axis, when present, is kept at index 0.
 */
#include "video/MarkupController.h"

#include "platform/Exception.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"

#include <algorithm>

// An empty result makes Complete add no list row.
std::optional<tMarkupKind> KindOfTool(tMarkupTool tool)
{
    switch (tool) {
    case tMarkupTool::Point:
        return tMarkupKind::Points;
    case tMarkupTool::Line:
        return tMarkupKind::Lines;
    case tMarkupTool::Angle:
        return tMarkupKind::Angles;
    case tMarkupTool::Circle:
        return tMarkupKind::Circles;
    case tMarkupTool::Move:
    case tMarkupTool::Axis:
        break;
    }
    return std::nullopt;
}

tMarkupPolicy tMarkupPolicy::Picture()
{
    tMarkupPolicy policy;
    policy.AxisColor = QColor(0xFF, 0xFF, 0x00);
    policy.GrabbedAxisInAxisColor = false;
    // One still picture: no frame, no time.
    policy.Stamp = [](tGraphicObject& shape) {
        shape.FFrame = 0;
        shape.FTime = 0.0;
    };
    policy.AxisRefreshesRows = true;
    // Off here means DrawList ignores SetFrameFilter altogether.
    policy.FrameFilter = false;
    policy.RulerParse = tRulerParse::Tolerant;
    policy.FirstPage = tMarkupKind::Circles;
    return policy;
}

tMarkupPolicy tMarkupPolicy::Camera(std::function<void(tGraphicObject& shape)> stamp)
{
    tMarkupPolicy policy;
    policy.AxisColor = QColor(0x00, 0xFF, 0x00);
    policy.GrabbedAxisInAxisColor = true;
    // An empty `stamp` is accepted: Complete skips it and the shape keeps the frame and time it
    // already has.
    policy.Stamp = std::move(stamp);
    policy.AxisRefreshesRows = false;
    policy.FrameFilter = true;
    policy.RulerParse = tRulerParse::Locale;
    policy.FirstPage = tMarkupKind::Lines;
    return policy;
}

tMarkupController::tMarkupController(tMarkupPolicy policy) : FPolicy(std::move(policy)) {}

tMarkupController::~tMarkupController() = default;

void tMarkupController::Repaint()
{
    if (OnRepaint)
        OnRepaint();
}

void tMarkupController::ForgetDrag()
{
    FDragged = nullptr;
    FDragging = false;
    // While a shape is under construction FCurrent equals FUnfinished and is kept, so leaving the
    // picture does not abandon a half-drawn line. With none, FUnfinished is null and the grab is
    // dropped.
    if (FCurrent != FUnfinished.get())
        FCurrent = nullptr; // the grabbed axis
}

bool tMarkupController::IsAxis(const tGraphicObject* shape) const
{
    return shape && !FObjects.empty() && FObjects.front().get() == shape && dynamic_cast<const tAxis*>(shape);
}

tAxis* tMarkupController::Axis() const
{
    // The first object may be an ordinary shape when no axis was placed, hence the cast and not a
    // plain index.
    return FObjects.empty() ? nullptr : dynamic_cast<tAxis*>(FObjects.front().get());
}

void tMarkupController::SetAxis(std::unique_ptr<tAxis> axis)
{
    // Comes first because the assignment below frees the old axis, which FDragged or FCurrent may
    // point into. Inserting moves only the owning pointers, so addresses of the other shapes stay
    // valid.
    ForgetDrag();
    if (Axis())
        FObjects.front() = std::move(axis);
    else
        FObjects.insert(FObjects.begin(), std::move(axis));
}

// Calls no callback: list rows that point at the freed shapes, and the repaint, are left to the
// caller.
void tMarkupController::Clear(bool keepAxis)
{
    ForgetDrag();
    FUnfinished.reset();
    FCurrent = nullptr;
    std::unique_ptr<tGraphicObject> axis;
    // Moving the axis out leaves a null entry at index 0, which clear() then discards along with
    // the other shapes.
    if (keepAxis && Axis())
        axis = std::move(FObjects.front());
    FObjects.clear();
    if (axis)
        FObjects.push_back(std::move(axis));
}

bool tMarkupController::Remove(tGraphicObject* shape)
{
    if (!shape || IsAxis(shape))
        return false;
    const auto found = std::find_if(FObjects.begin(), FObjects.end(), [shape](const auto& o) { return o.get() == shape; });
    if (found == FObjects.end())
        return false;
    // A drag or a hover may hold the shape or one of its points.
    ForgetDrag();
    FObjects.erase(found);
    return true;
}

// Choosing the current tool again still discards the shape under construction, but OnToolChanged
// runs only on a real change.
void tMarkupController::ToolChanged(tMarkupTool tool)
{
    ForgetDrag();
    FUnfinished.reset();
    // ForgetDrag leaves FCurrent alone when it is the unfinished shape, which has just been freed.
    FCurrent = nullptr;
    const bool changed = tool != FTool;
    FTool = tool;
    if (changed && OnToolChanged)
        OnToolChanged(tool);
}

void tMarkupController::Press(int x, int y)
{
    if (FTool != tMarkupTool::Move)
        return;
    FDragged = nullptr;
    // Every shape under the pointer is highlighted, but the last one hit becomes FDragged, which
    // is also the one drawn on top. HitTest may narrow that to a part of the shape.
    for (const auto& object : FObjects) {
        tGraphicObject* shape = object.get();
        shape->FSelected = shape->Contains(x, y);
        if (!shape->FSelected)
            continue;
        tGraphicObject* part = shape->HitTest(x, y);
        FDragged = part ? part : shape;
        // Noted even if a later shape takes FDragged; MoveAxisEnds then matches no rule and leaves
        // the axis alone.
        if (IsAxis(shape) && !FUnfinished)
            FCurrent = shape;
    }
    if (FDragged) {
        FLastX = x;
        FLastY = y;
        FDragging = true;
    }
    Repaint();
}

// Move has already shifted the dragged end itself; this brings the other three along. If FDragged
// is none of the four ends, such as the whole axis, nothing more moves.
void tMarkupController::MoveAxisEnds(tAxis& axis, int dx, int dy)
{
    // The dragged end moves by (dx, dy); the other end of its line mirrors it about the origin,
    // and the ends of the other line move by the step turned a quarter, so the cross turns and
    // stretches about its middle and stays square.
    struct tRule {
        tPoint* Dragged;
        tPoint* Opposite;
        tLine* Other;
        int Sign;
    };
    // Dragging FAxisX.FP1 by (3, 1) moves FAxisX.FP2 by (-3, -1), FAxisY.FP1 by (-1, 3) and
    // FAxisY.FP2 by (1, -3). Sign keeps the turn in one direction: dragging FAxisY.FP1 by (-1, 3)
    // uses -1 and moves FAxisX.FP1 by (3, 1) again.
    const tRule rules[] = {
        {&axis.FAxisX.FP1, &axis.FAxisX.FP2, &axis.FAxisY, 1},
        {&axis.FAxisX.FP2, &axis.FAxisX.FP1, &axis.FAxisY, -1},
        {&axis.FAxisY.FP1, &axis.FAxisY.FP2, &axis.FAxisX, -1},
        {&axis.FAxisY.FP2, &axis.FAxisY.FP1, &axis.FAxisX, 1},
    };
    for (const tRule& rule : rules) {
        if (rule.Dragged != FDragged)
            continue;
        rule.Opposite->Move(-dx, -dy);
        rule.Other->FP1.Move(-dy * rule.Sign, dx * rule.Sign);
        rule.Other->FP2.Move(dy * rule.Sign, -dx * rule.Sign);
        return;
    }
}

void tMarkupController::Move(int x, int y)
{
    if (FTool == tMarkupTool::Move) {
        if (FDragging && FDragged) {
            const int dx = x - FLastX;
            const int dy = y - FLastY;
            FDragged->Move(dx, dy);
            if (IsAxis(FCurrent))
                MoveAxisEnds(static_cast<tAxis&>(*FCurrent), dx, dy);
            if (OnDragStep)
                OnDragStep();
            // Steps are relative to the last position: x going 10, 13, 15 gives dx 3, then 2.
            FLastX = x;
            FLastY = y;
            Repaint();
        } else if (!FDragging) {
            // Hovering, with no drag on: the highlight follows the pointer and the last shape hit
            // is remembered whole, without HitTest.
            FDragged = nullptr;
            for (const auto& object : FObjects) {
                object->FSelected = object->Contains(x, y);
                if (object->FSelected)
                    FDragged = object.get();
            }
            Repaint();
        }
    }
    // The free point follows the pointer between clicks, which shows the shape as it would be
    // placed.
    if (FUnfinished) {
        if (tPoint* free = FUnfinished->GetFreePoint()) {
            free->X = x;
            free->Y = y;
            Repaint();
        }
    }
}

void tMarkupController::Release()
{
    if (!FDragging)
        return;
    FDragging = false;
    // After a Click inside the picture Complete has already cleared the grab; this covers a
    // release without one.
    if (FCurrent != FUnfinished.get())
        FCurrent = nullptr;
}

void tMarkupController::Leave()
{
    // The drag ends here, and with it the grab of the axis: a later click must not take the axis
    // for a shape of its own.
    ForgetDrag();
    Repaint();
}

// Called with no shape under construction and FCurrent null. All points start at the click, and
// the free ones are moved later.
void tMarkupController::CreateShape(int x, int y)
{
    switch (FTool) {
    case tMarkupTool::Point:
        FUnfinished = std::make_unique<tPoint>(x, y, true);
        break;
    case tMarkupTool::Line:
        FUnfinished = std::make_unique<tLine>(x, y, x, y);
        break;
    case tMarkupTool::Angle:
        FUnfinished = std::make_unique<tAngle>(x, y, x, y, x, y);
        break;
    case tMarkupTool::Circle:
        FUnfinished = std::make_unique<tCircle>(x, y, x, y);
        break;
    case tMarkupTool::Axis:
        SetAxis(std::make_unique<tAxis>(x, y));
        FCurrent = FObjects.front().get();
        // The axis goes straight into FObjects, so it must return here: the last line would set
        // FCurrent to the null FUnfinished.
        return;
    case tMarkupTool::Move:
        return;
    }
    FCurrent = FUnfinished.get();
}

// Needs FCurrent set, which Click checks. The stamp comes before OnShapeAdded, so a new row can
// already read the frame and time.
void tMarkupController::Complete()
{
    if (FPolicy.Stamp)
        FPolicy.Stamp(*FCurrent);
    if (FUnfinished) {
        // The raw pointer is taken before the move, which leaves FUnfinished null.
        tGraphicObject* shape = FUnfinished.get();
        FObjects.push_back(std::move(FUnfinished));
        if (const auto kind = KindOfTool(FTool); kind && OnShapeAdded)
            OnShapeAdded(*kind, shape);
    } else if (FTool == tMarkupTool::Axis && FPolicy.AxisRefreshesRows && OnRefreshRows) {
        // Every read-out is measured against the axis.
        OnRefreshRows();
    }
    FCurrent = nullptr;
    // Comes last, because the code above still needs the drawing tool in FTool to choose the list.
    if (!FPin && FTool != tMarkupTool::Move)
        ToolChanged(tMarkupTool::Move);
}

void tMarkupController::Click(int x, int y)
{
    if (FUnfinished) {
        tPoint* free = FUnfinished->GetFreePoint();
        // Thrown before anything has changed.
        if (!free)
            throw Exception(QStringLiteral("Point is NULL"));
        free->X = x;
        free->Y = y;
        free->Pin();
    } else if (!FCurrent) {
        CreateShape(x, y);
    }
    // A grabbed axis is only stamped: it is in the list already.
    if (FCurrent && FCurrent->IsPinned())
        Complete();
    Repaint();
}

// Leaves other highlights as they are. With the selection tool, the next Press or hover step works
// out FSelected and FDragged anew from the pointer.
void tMarkupController::SelectFromList(tGraphicObject* shape)
{
    if (!shape)
        return;
    shape->FSelected = true;
    FDragged = shape;
    Repaint();
}

// The items borrow their shapes and must not be kept past a removal or a clear.
std::vector<tMarkupDrawItem> tMarkupController::DrawList(int currentFrame) const
{
    std::vector<tMarkupDrawItem> items;
    const bool filter = FPolicy.FrameFilter && FFilter;
    for (size_t i = 0; i < FObjects.size(); ++i) {
        tGraphicObject* shape = FObjects[i].get();
        // Goes by position: index 0 takes the axis colour and passes the filter. With the filter
        // on at frame 7, shapes of frames 7 and 9 give the first object and the shape of frame 7.
        if (i == 0)
            items.push_back({shape, FPolicy.AxisColor});
        else if (!filter || shape->FFrame == currentFrame)
            items.push_back({shape, FShapeColor});
    }
    // An unfinished shape is not in FObjects yet and appears only here; a grabbed axis appears a
    // second time, on top.
    if (FCurrent) {
        const bool axisColor = FPolicy.GrabbedAxisInAxisColor && !FObjects.empty() && FObjects.front().get() == FCurrent;
        items.push_back({FCurrent, axisColor ? FPolicy.AxisColor : FShapeColor});
    }
    return items;
}

QString tMarkupController::RulerText() const
{
    const tAxis* axis = Axis();
    return axis ? FormatFloat(QStringLiteral("0.0#"), axis->FRulerLength) : QString();
}

bool tMarkupController::SetRulerText(const QString& text)
{
    tAxis* axis = Axis();
    if (!axis)
        return false;
    double length = axis->FRulerLength;
    if (FPolicy.RulerParse == tMarkupPolicy::tRulerParse::Locale)
        length = StrToFloat(text);
    else if (!TryStrToFloatEx(text, length))
        return false;
    // Reached only after a successful parse: StrToFloat raises and TryStrToFloatEx returns false
    // before this, so the old length survives bad input.
    axis->FRulerLength = length;
    if (OnRefreshRows)
        OnRefreshRows();
    return true;
}
