#pragma once
#include <QString>
#include <QStringList>

#include <array>

// One row of a mark-up list (points, segments, angles, circles) as the camera and picture windows
// show it and the processing window takes it over: the caption is column 0, sub-item i - 1 is
// column i.
struct tMarkupRow {
    QString caption;
    QStringList subItems;
    bool selected = false;
    bool focused = false;
};

// The processing-table column names of the mark-up lists, one per list column; the processing
// table's camera columns are a list prefix followed by one of these.
inline constexpr std::array<const char*, 7> kMarkupPointColumns = {"N", "Frame", "Time", "X", "Y", "Radius", "Angle"};
inline constexpr std::array<const char*, 9> kMarkupLineColumns = {"N",  "Frame", "Time",   "X1",   "Y1",
                                                                  "X2", "Y2",    "Length", "Angle"};
inline constexpr std::array<const char*, 4> kMarkupAngleColumns = {"N", "Frame", "Time", "Angle"};
// "X0" and "Y0" with a digit zero.
inline constexpr std::array<const char*, 6> kMarkupCircleColumns = {"N", "Frame", "Time", "X0", "Y0", "Radius"};
