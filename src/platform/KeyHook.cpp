/*
 * Runs each typed character past an owner's hook before a line editor takes it.
 */
#include "platform/KeyHook.h"
#include "platform/Guard.h"

#include <QKeyEvent>
#include <QLineEdit>

bool TypedChar(const QKeyEvent& event, QChar& typed)
{
    const QString text = event.text();
    if (text.size() != 1 || !text[0].isPrint())
        return false;
    typed = text[0];
    return true;
}

bool HookTypedChar(QWidget* editor, QChar typed, const std::function<void(QChar& key)>& hook)
{
    QChar key = typed;
    if (!Guard([&] { hook(key); }))
        return true;
    if (key == typed)
        return false;
    // A cleared character inserts nothing but still counts as taken.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && !key.isNull())
        line->insert(QString(key));
    return true;
}
