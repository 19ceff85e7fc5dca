#include "app/InstanceGuard.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace tolvanik {

namespace {

QString absolutePath(const QString& path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

} // namespace

InstanceGuard::InstanceGuard(const QString& databasePath, QObject* parent)
    : QObject(parent)
    , m_databasePath(absolutePath(databasePath))
{
    // Socket paths are short on Unix, so the name is a digest of the database's path.
    const QByteArray digest = QCryptographicHash::hash(m_databasePath.toUtf8(), QCryptographicHash::Sha1).toHex();
    m_serverName = QStringLiteral("tolvanik-") + QString::fromLatin1(digest.left(20));
}

InstanceGuard::~InstanceGuard() = default;

QString InstanceGuard::lockFilePath() const { return m_databasePath + QStringLiteral(".lock"); }

bool InstanceGuard::acquire()
{
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Only a lock whose process is gone is stale; age says nothing about a program that runs for days.
    m_lock->setStaleLockTime(0);
    // A lock left by a crash is taken over at once: removed when its process is gone, then taken.
    if (!m_lock->tryLock(0) && m_lock->error() == QLockFile::LockFailedError && m_lock->removeStaleLockFile())
        m_lock->tryLock(0);
    if (!m_lock->isLocked()) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            // No folder or no right to write there: the database will not open either, and
            // start-up says so; there is nothing to share.
            m_lock.reset();
            return true;
        }
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(2000)) {
            socket.write("show\n");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
        }
        return false;
    }
    // Holding the lock, no other program listens: a socket left by a crash may go.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            emit activationRequested();
        }
    });
    m_server->listen(m_serverName);
    return true;
}

} // namespace tolvanik
