/*
 * Turns bare file names into paths, either inside a temporary folder deleted along with its
 * TestDir or inside the fixtures folder compiled in as VELTRANA_FIXTURES_DIR.
 */
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A scratch folder per test, with helpers to write and read raw bytes.
class TestDir {
public:
    QString Path(const QString& name) const { return QDir(FDir.path()).filePath(name); }
    QString Root() const { return FDir.path(); }
    QString Write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        // f closes as it leaves scope, so the bytes are flushed before the caller uses the path.
        return Path(name);
    }
    QByteArray Read(const QString& name) const
    {
        QFile f(Path(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    QTemporaryDir FDir;
};

inline QString FixturePath(const QString& name)
{
    return QDir(QStringLiteral(VELTRANA_FIXTURES_DIR)).filePath(name);
}
