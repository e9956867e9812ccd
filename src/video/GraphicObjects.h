#pragma once
// The shapes a user lays over a video frame or a picture to measure it: points, segments, angles,
// circles and the one coordinate system with its scale ruler. Coordinates are integer pixels of
// the picture, x to the right and y down; read-outs have y up. Owners keep their shapes as
// std::unique_ptr<tGraphicObject>, the axis first.

#include "windows/MarkupRows.h"

#include <QColor>
#include <QPointF>
#include <QRegion>
#include <QString>

class QPainter;
class tPoint;
class tAxis;

class tGraphicObject {
public:
    tGraphicObject() = default;
    tGraphicObject(const tGraphicObject&) = default;
    tGraphicObject& operator=(const tGraphicObject&) = default;
    virtual ~tGraphicObject() = default;

    // Paints the shape in the colour given (the owner chooses it; FColor is not used), the red
    // selection frame last.
    virtual void Draw(QPainter& painter, QColor color);
    // Every defining point is fixed: the shape is complete.
    virtual bool IsPinned() const;
    // The pixels the shape covers for hit tests and the selection frame; empty for the base.
    virtual QRegion GetRegion() const;
    virtual void Move(int dx, int dy);
    bool Contains(int x, int y) const;
    // The red frame Draw paints around a selected shape: the pixels of the region within two
    // pixels of its left or right edge or one pixel of its top or bottom edge.
    QRegion GetSelectionFrame() const;
    // Rewrites the row from the current geometry in the axis's coordinates, scaled by its ruler;
    // without an axis the raw pixels.
    virtual void FillListItem(tMarkupRow& row, int index, const tAxis* axis) const;
    // What a drag at (x, y) moves: a member point before the whole shape; null off the shape.
    virtual tGraphicObject* HitTest(int x, int y);
    // The member point that follows the mouse while the shape is drawn; null when none is free.
    virtual tPoint* GetFreePoint();
    void Pin() { FPinned = true; }

    bool FPinned = false;
    bool FSelected = false;
    double FTime = 0.0; // the frame's time as a count of days
    int FFrame = 0;
    QColor FColor = QColor(0xFF, 0xFF, 0x00);
};

class tPoint : public tGraphicObject {
public:
    explicit tPoint(int x = 0, int y = 0, bool pinned = false);

    void Draw(QPainter& painter, QColor color) override;
    QRegion GetRegion() const override;
    void Move(int dx, int dy) override;
    void FillListItem(tMarkupRow& row, int index, const tAxis* axis) const override;
    // Nothing calls these two yet; they keep the formulas of the original mark-up code.
    void Rotate(double angle, tPoint centre);
    void AlignToAxis(const tAxis& axis);

    int X = 0;
    int Y = 0;
};

class tLine : public tGraphicObject {
public:
    // The first end pinned, the second free.
    tLine(int x1 = 0, int y1 = 0, int x2 = 0, int y2 = 0);

    void Draw(QPainter& painter, QColor color) override;
    bool IsPinned() const override;
    QRegion GetRegion() const override;
    void Move(int dx, int dy) override;
    void FillListItem(tMarkupRow& row, int index, const tAxis* axis) const override;
    tGraphicObject* HitTest(int x, int y) override;
    tPoint* GetFreePoint() override;
    // Distance of the ends in whole pixels.
    int GetLength() const;
    // Direction from FP1 to FP2 in degrees, (-180, 180], clockwise on screen positive; 0 when
    // the ends coincide.
    double GetAngle() const;

    tPoint FP1;
    tPoint FP2;
};

class tAngle : public tGraphicObject {
public:
    // The vertex pinned, both arm ends free.
    tAngle(int vx = 0, int vy = 0, int x1 = 0, int y1 = 0, int x2 = 0, int y2 = 0);

    void Draw(QPainter& painter, QColor color) override;
    bool IsPinned() const override;
    QRegion GetRegion() const override;
    void Move(int dx, int dy) override;
    void FillListItem(tMarkupRow& row, int index, const tAxis* axis) const override;
    tGraphicObject* HitTest(int x, int y) override;
    tPoint* GetFreePoint() override;
    // The angle in degrees, [0, 360), counter-clockwise on screen from the first arm to the
    // second, as the arc is drawn; the same whatever the axis and ruler.
    double GetValue() const;

    tPoint FVertex;
    tPoint FArm1;
    tPoint FArm2;
};

class tCircle : public tGraphicObject {
public:
    // The centre pinned, the rim point free.
    tCircle(int cx = 0, int cy = 0, int rx = 0, int ry = 0);

    void Draw(QPainter& painter, QColor color) override;
    bool IsPinned() const override;
    QRegion GetRegion() const override;
    void Move(int dx, int dy) override;
    void FillListItem(tMarkupRow& row, int index, const tAxis* axis) const override;
    tGraphicObject* HitTest(int x, int y) override;
    tPoint* GetFreePoint() override;
    int GetRadius() const;

    tPoint FCentre;
    tPoint FRim;
};

class tAxis : public tGraphicObject {
public:
    // The origin; the axes are 100 pixels long and the ruler 20 pixels below and right of it.
    tAxis(int x = 0, int y = 0);

    void Draw(QPainter& painter, QColor color) override;
    bool IsPinned() const override;
    QRegion GetRegion() const override;
    // Moves the origin and both axes; the ruler stays where it lies on the picture.
    void Move(int dx, int dy) override;
    tGraphicObject* HitTest(int x, int y) override;
    // Nothing calls it yet; it keeps the formula of the original mark-up code.
    void RotateAxis(int dx, int dy);

    // The coordinates of a picture point along the axis's X and Y directions, in pixels.
    QPointF ToAxis(double x, double y) const;
    // A length or coordinate in pixels in the ruler's units; false when the ruler is shorter
    // than one pixel and gives no scale.
    bool Scale(double value, double& scaled) const;

    tPoint FOrigin;
    tLine FAxisX; // FP2 is the positive end
    tLine FAxisY; // FP1, the upper end, is the positive end
    tLine FRuler;
    QString FUnits = QStringLiteral("м");
    double FRulerLength = 1.0; // the ruler's real length in FUnits
};
