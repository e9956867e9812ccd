#pragma once
#include <QString>
#include <exception>

// The one exception family of the program. The message is what the user sees (Russian) or what the
// log gets (English); what() gives it as UTF-8 for places that only know std::exception.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A text that is not a number where a number was asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file that could not be opened or read.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A silent abort: guards swallow it without showing anything.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    using Exception::Exception;
};
