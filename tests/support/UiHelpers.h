#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

// Small helpers for widget tests.

// The child of `root` with that object name and type; the test fails when there is none.
template <class T = QObject>
T* Child(const QObject* root, const QString& name)
{
    T* child = root ? root->findChild<T*>(name) : nullptr;
    if (!child)
        ADD_FAILURE() << "No child '" << name.toStdString() << "' of type " << T::staticMetaObject.className();
    return child;
}

class QComboBox;

// The item texts of a combo box, in order.
QStringList ComboItems(const QComboBox* combo);

// Runs the action named `name` below `root` the way its menu item would (a tAction through
// Execute() with itself as sender). True when it executed; the test fails when there is no such action.
bool ExecuteAction(const QObject* root, const QString& name);

// Delivers everything posted so far (application messages, queued signals, deferred deletes).
void FlushPostedEvents();
// Deletes the objects whose deleteLater() was called (closed windows).
void FlushDeferredDeletes();

// Delivers events (posted application messages included) until done() holds; false when it still
// does not after timeoutMs.
bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs);

// For a goal reached step by step (points plotted, rows written): delivers events until done()
// holds as long as progress() keeps changing, and gives up (false) once it stood still for
// stallMs. A slow machine gets there later; one that stopped fails. Progress that never reaches
// the goal (one curve stopped while another grows) fails too, after limitMs in all, with a failure
// of the test that says so.
bool PumpEventsWhileProgressing(const std::function<bool()>& done, const std::function<qint64()>& progress,
                                int stallMs, int limitMs = 120000);
