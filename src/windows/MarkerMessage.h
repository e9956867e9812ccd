#pragma once
#include "windows/MeasureMDIFM.h"
#include <QMetaType>

// WM_LINE_MARKER_MOVED / WM_STATIC_MARKER_MOVED carry the moved marker as a tMarkerMoved value
// payload (tAppMessage::Value); wParam is the sender's Tag.
Q_DECLARE_METATYPE(tMarkerMoved)
