#pragma once

#include <QObject>

#include <functional>

class QThread;

namespace tolvanik {

// Runs one piece of long work at a time on a thread of its own, so the window never waits on the
// network or the database. What the work reports reaches the GUI thread through queued calls.
class BackgroundJob final : public QObject {
    Q_OBJECT

public:
    explicit BackgroundJob(QObject* parent = nullptr);
    // Waits for a running job: the owner asks it to end first (a stop flag, a cancelled fetch).
    ~BackgroundJob() override;

    bool isRunning() const { return m_thread != nullptr; }
    // Starts work on the job's thread; done runs on the GUI thread once work has returned.
    // False (and nothing started) while a job is running.
    bool start(std::function<void()> work, std::function<void()> done);
    // From the work: runs call on the GUI thread, unless the job has gone by then.
    void post(std::function<void()> call);

private:
    QThread* m_thread = nullptr;
};

} // namespace tolvanik
