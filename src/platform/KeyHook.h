#pragma once
#include <QChar>
#include <functional>

class QKeyEvent;
class QWidget;

// Key hooks of the editing controls: the owner sees each character typed before the control
// takes it and may change it or clear it.

// The one printable character a key press types, if it types one.
bool TypedChar(const QKeyEvent& event, QChar& typed);

// Runs `hook` on the character `typed` into `editor` (a line editor). True when the key is
// taken: the hook cleared the character or raised (shown; nothing is typed), or changed it and
// the changed one went in; false when the editor is to take the key as it is.
bool HookTypedChar(QWidget* editor, QChar typed, const std::function<void(QChar& key)>& hook);
