#pragma once
#include <QLocalServer>
#include <QLockFile>
#include "platform/Exception.h"

#include <QObject>
#include <QString>
#include <memory>

// One running copy per user. The first start holds a lock file in the user's runtime folder and
// listens on a local socket beside it; a later start finds the lock taken, asks the first copy
// through the socket to restore and raise its window, and gives up. A lock left by a crashed copy
// is stale (its process is gone) and is taken over; another user has another runtime folder.
class tSingleInstance : public QObject {
    Q_OBJECT
public:
    // The object's name, used for the lock file and the socket.
    static QString Name();
    // The user's runtime folder (XDG_RUNTIME_DIR, else a per-user temporary folder).
    static QString DefaultFolder();

    explicit tSingleInstance(const QString& folder = DefaultFolder(), QObject* parent = nullptr);
    ~tSingleInstance() override;

    // True when this is the first copy: the lock is held and restore requests are received until
    // Release. False when another copy holds it: that copy has been asked to restore its window.
    // A lock that cannot be taken for any other reason throws the system failure (string 903,
    // string 1002 and the system's text).
    bool Acquire();
    void Release();
    bool IsOwner() const { return FOwner; }

signals:
    // A later start asked this copy to show its window.
    void RestoreRequested();

private:
    void OnNewConnection();
    static Exception SystemFailure(int error);
    bool SignalOwner();

    QString FFolder;
    std::unique_ptr<QLockFile> FLock;
    std::unique_ptr<QLocalServer> FServer;
    bool FOwner = false;
};
