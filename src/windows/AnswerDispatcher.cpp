/*
 * Finds the handlers for a device's answer by the request that was sent. Dispatch tries the whole
 * request first and then its prefix, and Offer calls the handlers of one key in turn until one
 * sets the flag. AnswerNumber and AnswerFormatError are for reading an answer: one parses a
 * number, the other builds the exception that carries both texts.
 */
#include "windows/AnswerDispatcher.h"
#include "device/ServiceText.h"
#include "services/Numbers.h"
#include "windows/DeviceText.h"
#include <vector>

void tAnswerDispatcher::RegisterExact(const QByteArray& key, tAnswerEvent handler)
{
    // multimap::insert places an equal key after the existing ones: registration order is kept.
    FAnswerHandlers.insert({key, std::move(handler)});
}

void tAnswerDispatcher::RegisterPrefix(const QByteArray& key, tAnswerEvent handler)
{
    FPrefixHandlers.insert({key, std::move(handler)});
}

bool tAnswerDispatcher::Offer(const tTable& table, const QByteArray& key, const QByteArray& Request,
                              const QByteArray& Answer)
{
    // Handlers may send further commands and register new keys while they run; working on a copy
    // of the entries keeps this walk independent of what they add.
    auto [first, last] = table.equal_range(key);
    std::vector<tAnswerEvent> handlers;
    for (auto it = first; it != last; ++it)
        handlers.push_back(it->second);
    bool handled = false;
    for (const tAnswerEvent& handler : handlers) {
        // One flag serves all the calls, yet each handler finds it false, since the walk ends as
        // soon as it is true.
        handler(Request, Answer, handled);
        if (handled)
            return true;
    }
    return false;
}

bool tAnswerDispatcher::Dispatch(const QByteArray& Request, const QByteArray& Answer) const
{
    if (Offer(FAnswerHandlers, Request, Request, Answer))
        return true;
    const QByteArray prefix = RequestPrefix(Request);
    if (prefix.isEmpty())
        return false;
    return Offer(FPrefixHandlers, prefix, Request, Answer);
}

QByteArray tAnswerDispatcher::RequestPrefix(const QByteArray& Request)
{
    const int blank = Request.indexOf(' ');
    const int equals = Request.indexOf('=');
    int end = -1;
    // indexOf gives -1 for a missing character. With both present the smaller index comes first;
    // otherwise the larger one drops the -1: "FREQ=500" has blank -1 and equals 4, so the prefix
    // is the first 4 characters.
    if (blank >= 0 && equals >= 0)
        end = std::min(blank, equals);
    else
        end = std::max(blank, equals);
    // Here -1 means neither character and 0 means nothing stands before it. Dispatch takes the
    // empty result as having no prefix handlers to ask.
    if (end <= 0)
        return QByteArray();
    return Request.left(end);
}

Exception AnswerFormatError(const QString& name, const QByteArray& Request, const QByteArray& Answer)
{
    return Exception(name + QStringLiteral(":\r\n -> \"") + ShownDeviceText(Request)
                     + QStringLiteral("\"\r\n <- \"") + ShownDeviceText(Answer) + QStringLiteral("\""));
}

double AnswerNumber(const QString& name, const QByteArray& Request, const QByteArray& Answer)
{
    // Only the parse sees the trimmed text; the error gets the answer as it arrived, so stray
    // characters show in the message.
    double value = 0;
    if (!TryStrToFloatEx(Trim(DeviceText(Answer)), value))
        throw AnswerFormatError(name, Request, Answer);
    return value;
}
