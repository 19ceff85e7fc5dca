#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace tolvanik {

// One running program per database. The first start holds a lock file beside the database and
// listens on a local socket named after the database's path; a later start finds the lock held,
// asks the running program through the socket to come to the front, and ends. A lock left by a
// crashed program (its process is gone) does not count.
class InstanceGuard final : public QObject {
    Q_OBJECT

public:
    explicit InstanceGuard(const QString& databasePath, QObject* parent = nullptr);
    ~InstanceGuard() override;

    // True when this process may use the database. False when another process holds it; that
    // process has then been asked to come to the front.
    bool acquire();
    QString lockFilePath() const;
    QString serverName() const { return m_serverName; }

signals:
    // A later start asked this program to come to the front.
    void activationRequested();

private:
    QString m_databasePath;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace tolvanik
