#pragma once
#include "platform/Exception.h"
#include <QByteArray>
#include <functional>
#include <map>

// A device-answer handler: the request text a window sent, the answer exactly as the link left it
// (untrimmed, at its real length, NUL padding included) and the handled flag. A handler that takes
// the answer sets Handled, which ends the search.
using tAnswerEvent = std::function<void(const QByteArray& Request, const QByteArray& Answer, bool& Handled)>;

// The two handler tables of a sensor window and the search over them.
//
// Exact handlers are keyed by the whole request text ("MIN_FREQ=?"), prefix handlers by the text
// before the request's first blank or '=' ("FREQ" for "FREQ=500", "GET" for "GET 3"). Entries of
// one key run in registration order, so a base registers first and a derived window's entries
// come behind it. Nothing is ever unregistered; registering during a dispatch is allowed and takes
// effect from the next answer on.
class tAnswerDispatcher {
public:
    void RegisterExact(const QByteArray& key, tAnswerEvent handler);
    void RegisterPrefix(const QByteArray& key, tAnswerEvent handler);

    // Offers the answer to the exact handlers of Request until one sets Handled, then, when none
    // did, to the prefix handlers of Request's prefix. Returns whether some handler took it.
    // A handler's exception leaves the search and reaches the caller.
    bool Dispatch(const QByteArray& Request, const QByteArray& Answer) const;

    int ExactCount(const QByteArray& key) const { return int(FAnswerHandlers.count(key)); }
    int PrefixCount(const QByteArray& key) const { return int(FPrefixHandlers.count(key)); }

    // The text before the first blank or '=' (whichever comes first); empty when the request holds
    // neither, or when one of them is its first character.
    static QByteArray RequestPrefix(const QByteArray& Request);

private:
    using tTable = std::multimap<QByteArray, tAnswerEvent>;
    static bool Offer(const tTable& table, const QByteArray& key, const QByteArray& Request,
                      const QByteArray& Answer);

    tTable FAnswerHandlers;
    tTable FPrefixHandlers;
};

// The one exception every handler raises for an answer it cannot read:
//   <name>:\r\n -> "<request>"\r\n <- "<answer>"
// with the request and the untrimmed answer shown as Latin-1 bytes (device texts are ASCII; any
// other byte stays visible instead of becoming a replacement character).
Exception AnswerFormatError(const QString& name, const QByteArray& Request, const QByteArray& Answer);

// A number a sensor answered: the trimmed answer with '.' or ',' as the separator; the answer-format
// error named `name` when it is none.
double AnswerNumber(const QString& name, const QByteArray& Request, const QByteArray& Answer);
