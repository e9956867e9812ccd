#include "app/SingleInstance.h"

#include "platform/Exception.h"
#include "platform/SystemError.h"
#include "services/StringTable.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {
const QByteArray kRestore = QByteArrayLiteral("RESTORE\n");
constexpr int kConnectTimeoutMs = 500;
constexpr int kSignalBudgetMs = 3000;
} // namespace

QString tSingleInstance::Name() { return QStringLiteral("{F6502E5F-E7AC-484E-97BD-ADCC5609E476}"); }

QString tSingleInstance::DefaultFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("veltrana-") + qEnvironmentVariable("USER"));
    return folder;
}

tSingleInstance::tSingleInstance(const QString& folder, QObject* parent) : QObject(parent), FFolder(folder) {}

tSingleInstance::~tSingleInstance() { Release(); }

bool tSingleInstance::Acquire()
{
    if (FOwner)
        return true;
    errno = 0;
    if (!QDir().mkpath(FFolder))
        throw SystemFailure(errno);
    const QString base = QDir(FFolder).filePath(Name());
    const QString lockPath = base + QStringLiteral(".lock");
    FLock = std::make_unique<QLockFile>(lockPath);
    // Age alone never makes the lock stale; a lock whose process is gone always is.
    FLock->setStaleLockTime(0);
    errno = 0;
    if (!FLock->tryLock(0)) {
        const int error = errno;
        const QLockFile::LockError why = FLock->error();
        FLock.reset();
        // Only a lock file that another copy holds hands over to that copy; anything else at
        // that place, or a folder that cannot be written, is a failure of the system.
        if (why != QLockFile::LockFailedError || !QFileInfo(lockPath).isFile())
            throw SystemFailure(QFileInfo(lockPath).isDir() ? EISDIR : error);
        SignalOwner();
        return false;
    }
    FOwner = true;
    const QString socketName = base + QStringLiteral(".sock");
    // A socket file left by a crashed copy would make listen fail.
    QLocalServer::removeServer(socketName);
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer.get(), &QLocalServer::newConnection, this, &tSingleInstance::OnNewConnection);
    // Without the socket this copy still runs alone; only the restore of later starts is lost.
    FServer->listen(socketName);
    return true;
}

Exception tSingleInstance::SystemFailure(int error)
{
    return Exception(LoadStr(903) + LoadStr(1002) + SystemErrorText(error ? error : EIO));
}

void tSingleInstance::Release()
{
    FServer.reset();
    if (FLock)
        FLock->unlock();
    FLock.reset();
    FOwner = false;
}

void tSingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            socket->disconnectFromServer();
            if (line == kRestore)
                emit RestoreRequested();
        });
    }
}

bool tSingleInstance::SignalOwner()
{
    const QString socketName = QDir(FFolder).filePath(Name() + QStringLiteral(".sock"));
    // The first copy may hold the lock a moment before it listens: try again for a short while.
    const QDeadlineTimer deadline(kSignalBudgetMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketName);
        if (socket.waitForConnected(kConnectTimeoutMs)) {
            socket.write(kRestore);
            const bool written = socket.waitForBytesWritten(kConnectTimeoutMs);
            socket.disconnectFromServer();
            return written;
        }
        QThread::msleep(50);
    }
    return false;
}
