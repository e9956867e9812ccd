#include "platform/TextFile.h"

#include "platform/Exception.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

QString DecodeText(const QByteArray& bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.constData() + 3, data.size() - 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1251("windows-1251");
    if (cp1251.isValid())
        return cp1251.decode(data);
    return QString::fromLatin1(data);
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    const auto fail = [&] {
        return EFOpenError(QStringLiteral("Невозможно открыть файл '%1'.\r\nСистема сообщает: %2").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw fail();
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw fail();
    return bytes;
}

QStringList ReadTextFile(const QString& path)
{
    return SplitLines(DecodeText(ReadFileBytes(path)));
}

namespace {

QByteArray LinesBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

Exception WriteError(const QString& path, const QFileDevice& file)
{
    return Exception(QStringLiteral("Невозможно записать файл '%1'.\r\nСистема сообщает: %2").arg(path, file.errorString()));
}

} // namespace

void WriteTextFileRaw(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw WriteError(path, file);
}

void WriteTextFile(const QString& path, const QStringList& lines)
{
    WriteTextFileRaw(path, LinesBytes(lines));
}

void AppendTextFile(const QString& path, const QStringList& lines)
{
    const QByteArray bytes = LinesBytes(lines);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw WriteError(path, file);
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw WriteError(path, file);
}
