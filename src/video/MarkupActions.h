#pragma once
// The commands both mark-up windows have (the picture mark-up window and the camera window's file
// page): the six tools, the pin, the ruler, delete, the current-frame filter and the colour, with
// their captions, hints and pictures, and the handlers that read the same in both.

#include "video/MarkupController.h"

#include <QString>
#include <array>
#include <functional>

class QTabWidget;
class tAction;
class tActionList;
class tMarkupList;

// The tools in the order of their buttons.
inline constexpr std::array<tMarkupTool, 6> kMarkupTools = {tMarkupTool::Move,  tMarkupTool::Point,  tMarkupTool::Line,
                                                            tMarkupTool::Angle, tMarkupTool::Circle, tMarkupTool::Axis};

struct tMarkupActions {
    tAction* acActionsMove = nullptr;
    tAction* acActionsPin = nullptr;
    tAction* acFiguresPoint = nullptr;
    tAction* acFiguresLine = nullptr;
    tAction* acFiguresAngle = nullptr;
    tAction* acFiguresCircle = nullptr;
    tAction* acFiguresAxis = nullptr;
    tAction* acFiguresRuler = nullptr;
    tAction* acActionsDelete = nullptr;
    tAction* acActionsHide = nullptr;
    tAction* acActionsColor = nullptr;

    // The action of each tool of kMarkupTools, in that order.
    std::array<tAction*, 6> Tools() const;
    // Checks the action of `tool` and unchecks the other five.
    void ShowTool(tMarkupTool tool) const;
};

// Adds the shared actions to `list`. Running a tool calls `chooseTool`; the pin toggles itself
// and sets the controller's pin; the filter toggles itself and sets the controller's filter.
// `pinCaption` is the pin's caption, which the two windows name differently.
tMarkupActions AddMarkupActions(tActionList& list, tMarkupController& controller, const QString& pinCaption,
                                std::function<void(tMarkupTool)> chooseTool);

// The ruler length asked for in an input box ("Ввод данных") offering the current one; the
// controller reads the answer by its window's policy.
void AskRulerLength(tMarkupController& controller);
// "Удалить выделенный объект?": on Yes the selected row of `list` goes, then its shape.
void DeleteSelectedShape(tMarkupList* list, tMarkupController& controller);
// The colour dialog on the shapes' colour; true when a colour was chosen.
bool ChooseShapeColor(tMarkupController& controller);
// When `pages` leaves a list page, that list gives up its selection.
void ClearSelectionOnLeave(QTabWidget& pages);
