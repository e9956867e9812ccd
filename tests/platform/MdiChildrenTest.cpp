/*
 * Checks that MdiChildren lists the widgets placed in an MDI area, hidden ones included, with the
 * most recently active first, and that the typed MdiChildrenOf keeps the same order.
 */
#include "platform/MdiChildren.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {
TEST(MdiChildrenTest, MostRecentlyActiveFirst)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.show();
    QStringList names;
    QList<QWidget*> forms;
    for (const char* name : {"A", "B", "C"}) {
        auto* form = new QLabel(QString::fromLatin1(name));
        form->setObjectName(QString::fromLatin1(name));
        area->addSubWindow(form)->show();
        forms.append(form);
    }
    // Showing the forms activated A, B and C in turn, which alone would list C, B, A; activating A
    // again moves it to the front and gives A, C, B. addSubWindow wrapped the form, so its parent
    // is the subwindow to activate.
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(forms[0]->parentWidget()));

    for (QWidget* w : MdiChildren(area))
        names.append(w->objectName());
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));

    QStringList labels;
    for (QLabel* l : MdiChildrenOf<QLabel>(area))
        labels.append(l->text());
    EXPECT_EQ(labels, names);
    EXPECT_TRUE(MdiChildren(nullptr).isEmpty());
}

TEST(MdiChildrenTest, HiddenChildIsStillAChild)
{
    QMdiArea area;
    area.show();
    auto* shown = new QLabel(QStringLiteral("shown"));
    area.addSubWindow(shown)->show();
    auto* hidden = new QLabel(QStringLiteral("hidden"));
    area.addSubWindow(hidden); // the processing window is made hidden
    EXPECT_EQ(MdiChildren(&area).size(), 2);
    EXPECT_TRUE(MdiChildren(&area).contains(hidden));
    EXPECT_TRUE(MdiChildren(&area).contains(shown));
}
} // namespace
