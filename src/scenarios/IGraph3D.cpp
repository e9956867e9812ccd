/*
 * Applies a decoded key to a graph: turns, moves and the zoom reset go through the graph's own
 * methods, which repaint, while the other settings change in the model and share one Refresh at
 * the end.
 */
#include "scenarios/IGraph3D.h"

void ApplyGraphKey(IGraph3D& graph, const tGraphKey& key)
{
    tGraph3DModel& m = graph.Model();
    switch (key.Command) {
    case tGraphKeyCommand::None:
    case tGraphKeyCommand::ShowControlPage:
        return;
    case tGraphKeyCommand::Rotate:
        graph.Rotate(key.Amount, key.AX, key.AY, key.AZ);
        return;
    case tGraphKeyCommand::Shift:
        graph.Shift(key.Amount * key.AX, key.Amount * key.AY, key.Amount * key.AZ);
        return;
    case tGraphKeyCommand::ZoomReset:
        // Set before Reset, whose repaint then already uses it.
        m.Zoom = 1;
        graph.Reset();
        return;
    case tGraphKeyCommand::ToggleInvertX:
        m.InvertX = !m.InvertX;
        break;
    case tGraphKeyCommand::ToggleInvertY:
        m.InvertY = !m.InvertY;
        break;
    case tGraphKeyCommand::ToggleInvertZ:
        m.InvertZ = !m.InvertZ;
        break;
    case tGraphKeyCommand::NextTickCorner:
        // Steps from GCorner000 through GCornerNone (no ticks) and round again.
        m.TickCorner = m.TickCorner >= GCornerNone ? GCorner000 : static_cast<GGraphCorner>(m.TickCorner + 1);
        break;
    case tGraphKeyCommand::ZoomBy:
        m.Zoom += key.Amount;
        break;
    case tGraphKeyCommand::ToggleFill:
        m.Fill = !m.Fill;
        break;
    }
    graph.Refresh();
}
