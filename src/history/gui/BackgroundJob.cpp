/*
 * Runs one job at a time on a QThread built from the work; when the thread finishes, the handler
 * clears it on this object's thread and then runs done.
 */
#include "history/gui/BackgroundJob.h"

#include <QThread>

namespace tolvanik {

BackgroundJob::BackgroundJob(QObject* parent)
    : QObject(parent)
{
}

BackgroundJob::~BackgroundJob()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool BackgroundJob::start(std::function<void()> work, std::function<void()> done)
{
    if (m_thread)
        return false;
    m_thread = QThread::create(std::move(work));
    m_thread->setObjectName(objectName());
    connect(m_thread, &QThread::finished, this, [this, done = std::move(done)] {
        // The pointer is cleared before done runs, so done may start the next job; deleteLater
        // keeps the thread object alive until its finished signal has been handled.
        m_thread->deleteLater();
        m_thread = nullptr;
        if (done)
            done();
    });
    m_thread->start();
    return true;
}

void BackgroundJob::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

} // namespace tolvanik
