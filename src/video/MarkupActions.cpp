/*
 * Builds the commands the mark-up windows share and ties them to one tMarkupController.
 * AddMarkupActions puts the actions in the window's list, and their handlers keep a reference to
 * the controller, which therefore has to outlive them. The free functions carry out the commands
 * that first ask the user something, then change the controller and, where the drawing is
 * affected, leave a repaint to OnRepaint.
 */
#include "video/MarkupActions.h"

#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Guard.h"
#include "services/UiPrompts.h"
#include "video/MarkupIcons.h"
#include "video/MarkupList.h"

#include <QTabWidget>
#include <QTreeWidgetItem>
#include <memory>

// The order has to match kMarkupTools: ShowTool and AddMarkupActions pair the two arrays by index,
// and a swap here would check and run the wrong tool.
std::array<tAction*, 6> tMarkupActions::Tools() const
{
    return {acActionsMove, acFiguresPoint, acFiguresLine, acFiguresAngle, acFiguresCircle, acFiguresAxis};
}

void tMarkupActions::ShowTool(tMarkupTool tool) const
{
    // For Line only index 2 matches, so acFiguresLine is checked and the rest are unchecked.
    const std::array<tAction*, 6> tools = Tools();
    for (size_t i = 0; i < tools.size(); ++i)
        tools[i]->SetChecked(kMarkupTools[i] == tool);
}

tMarkupActions AddMarkupActions(tActionList& list, tMarkupController& controller, const QString& pinCaption,
                                std::function<void(tMarkupTool)> chooseTool)
{
    const auto add = [&list](const char* name, const QString& caption, const QString& hint) {
        tAction* a = list.Add(QString::fromLatin1(name), caption, hint);
        // The icon is looked up by the action's object name; a name without a glyph gives an empty
        // icon, not an error.
        a->setIcon(MarkupActionIcon(a->objectName()));
        return a;
    };
    tMarkupActions made;
    made.acActionsMove = add("acActionsMove", QStringLiteral("&Выделение..."), QStringLiteral("Выделяет и перемещает выделенный объект"));
    made.acActionsPin = add("acActionsPin", pinCaption, QStringLiteral("Фиксирует текущий инструмент "));
    made.acFiguresPoint = add("acFiguresPoint", QStringLiteral("&Точка"), QStringLiteral("Добавляет точку к изображению"));
    made.acFiguresLine = add("acFiguresLine", QStringLiteral("&Отрезок"), QStringLiteral("Добавляет отрезок к изображению"));
    made.acFiguresAngle = add("acFiguresAngle", QStringLiteral("&Угол"), QStringLiteral("Добавляет угол к изображению"));
    made.acFiguresCircle = add("acFiguresCircle", QStringLiteral("&Окружность"), QStringLiteral("Добавляет окружность к изображению"));
    made.acFiguresAxis = add("acFiguresAxis", QStringLiteral("acFiguresAxis"), QStringLiteral("Добавляет оси координат к изображению"));
    made.acFiguresRuler = add("acFiguresRuler", QStringLiteral("&Масштабный отрезок"),
                              QStringLiteral("Устанавливает длину масштабного отрезка"));
    // Delete gets no OnExecute here: DeleteSelectedShape needs a list, and this function is given
    // none.
    made.acActionsDelete = add("acActionsDelete", QStringLiteral("&Удалить"), QStringLiteral("Удаляет выделенный объект"));
    made.acActionsHide = add("acActionsHide", QStringLiteral("&Объекты"),
                             QStringLiteral("Показать все объекты или только присутствующие на текущем кадре"));
    made.acActionsColor = add("acActionsColor", QStringLiteral("&Цвет..."), QStringLiteral("Задает цвет объектов"));

    const std::array<tAction*, 6> tools = made.Tools();
    for (size_t i = 0; i < tools.size(); ++i) {
        const tMarkupTool tool = kMarkupTools[i];
        // Captures by copy, because chooseTool and tool are gone when the action runs.
        tools[i]->OnExecute = [chooseTool, tool](QObject*) { chooseTool(tool); };
    }
    made.acActionsPin->SetAutoCheck(true);
    // Captures the action pointer and not `made`, which is a local returned by value.
    made.acActionsPin->OnExecute = [&controller, pin = made.acActionsPin](QObject*) { controller.SetPinned(pin->Checked()); };
    made.acActionsHide->SetAutoCheck(true);
    made.acActionsHide->OnExecute = [&controller, hide = made.acActionsHide](QObject*) {
        controller.SetFrameFilter(hide->Checked());
        // SetFrameFilter only stores the flag; the picture changes when DrawList is asked again.
        if (controller.OnRepaint)
            controller.OnRepaint();
    };
    made.acFiguresRuler->OnExecute = [&controller](QObject*) { AskRulerLength(controller); };
    made.acFiguresRuler->OnUpdate = [&controller](tAction* a) { a->SetEnabled(controller.Axis() != nullptr); };
    // DrawList never filters the first object, so a single object leaves nothing to hide. An axis
    // and one point make 2 and enable the command.
    made.acActionsHide->OnUpdate = [&controller](tAction* a) { a->SetEnabled(controller.Objects().size() > 1); };
    made.acActionsColor->OnExecute = [&controller](QObject*) {
        if (ChooseShapeColor(controller) && controller.OnRepaint)
            controller.OnRepaint();
    };
    // Brings the check marks in line with the tool already chosen, before any tool change is
    // reported.
    made.ShowTool(controller.Tool());
    return made;
}

void AskRulerLength(tMarkupController& controller)
{
    const std::optional<QString> text =
        Prompts().InputBox(QStringLiteral("Ввод данных"), QStringLiteral("Введите длину масштабного отрезка"), controller.RulerText());
    // Cancel changes nothing. Under the Locale policy a text that is no number raises out of this
    // call; under Tolerant the false result is dropped.
    if (text)
        controller.SetRulerText(*text);
}

void DeleteSelectedShape(tMarkupList* list, tMarkupController& controller)
{
    if (!Prompts().Confirm(QStringLiteral("Удалить выделенный объект?")))
        return;
    // A null list or no selected row ends here with nothing changed.
    QTreeWidgetItem* row = list ? list->SelectedRow() : nullptr;
    if (!row)
        return;
    // The row points at the shape: it goes first.
    tGraphicObject* shape = tMarkupList::Shape(row);
    list->RemoveRow(row);
    // Remove frees the shape, so `shape` is dangling afterwards.
    controller.Remove(shape);
    if (controller.OnRepaint)
        controller.OnRepaint();
}

// Only stores the colour; the caller repaints when the result is true.
bool ChooseShapeColor(tMarkupController& controller)
{
    const std::optional<QColor> color = Prompts().ChooseColor(controller.ShapeColor());
    if (!color)
        return false;
    controller.SetShapeColor(*color);
    return true;
}

void ClearSelectionOnLeave(QTabWidget& pages)
{
    // currentChanged gives only the new index, so the page being left is remembered here. The
    // connection's lambda shares ownership of the number, which keeps it alive after this function
    // returns. Going from page 0 to 2 clears the list on 0 and stores 2; a page that is not a
    // tMarkupList is passed over.
    auto shown = std::make_shared<int>(pages.currentIndex());
    QObject::connect(&pages, &QTabWidget::currentChanged, &pages, GuardedSlot([&pages, shown](int index) {
        if (auto* left = qobject_cast<tMarkupList*>(pages.widget(*shown)))
            left->clearSelection();
        *shown = index;
    }));
}
