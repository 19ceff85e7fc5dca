// The real program, started as a user starts it (offscreen, on the simulated market): every
// "退出" ends the process with status 0, and one database takes one running program.

#include "store/Database.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace tolvanik::test {
namespace {

class ProgramProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dbPath = QString::fromStdString(m_dir.file("Demo.db"));
        Database::create(m_dbPath.toStdString());
    }

    void start(QProcess& program, const QStringList& triggers = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(m_tmp.path().string()));
        program.setProcessEnvironment(env);
        QStringList args { QStringLiteral("--demo"), QStringLiteral("--db"), m_dbPath };
        for (const QString& t : triggers)
            args << QStringLiteral("--trigger") << t;
        program.start(QStringLiteral(TOLVANIK_PROGRAM), args);
        ASSERT_TRUE(program.waitForStarted());
    }

    // True once the program holds the database (it listens for a second start from then on).
    bool waitUntilRunning(QProcess& program)
    {
        return QTest::qWaitFor(
            [&] { return program.state() == QProcess::Running && QFileInfo::exists(m_dbPath + ".lock"); }, 20000);
    }

    static void expectCleanExit(QProcess& program, const char* what)
    {
        ASSERT_TRUE(program.waitForFinished(30000)) << what << ": still running";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << what;
        EXPECT_EQ(program.exitCode(), 0) << what << "\n" << program.readAllStandardError().toStdString();
    }

    TempDir m_dir;
    TempDir m_tmp; // the program's TMPDIR
    QString m_dbPath;
};

TEST_F(ProgramProcessTest, EveryExitCommandEndsTheProgram)
{
    // The main menu's and the tray's "退出", the desktop monitor's "退出软件"; and once with the
    // modal about box open, which must not hold the program.
    const QStringList cases[] = { { "Fmain.N23" }, { "Fmain.N11" }, { "Fhind2.N2" }, { "Fmain.N20", "Fmain.N11" } };
    for (const QStringList& triggers : cases) {
        QProcess program;
        start(program, triggers);
        expectCleanExit(program, qPrintable(triggers.join(' ')));
        EXPECT_FALSE(QFileInfo::exists(m_dbPath + ".lock")) << "the lock goes with the program";
    }
}

TEST_F(ProgramProcessTest, TerminationSignalsEndItLikeExitAndNothingIsLeftInTmp)
{
    for (int signal : { SIGTERM, SIGINT }) {
        QProcess program;
        start(program);
        ASSERT_TRUE(waitUntilRunning(program));
        ::kill(static_cast<pid_t>(program.processId()), signal);
        expectCleanExit(program, signal == SIGTERM ? "SIGTERM" : "SIGINT");
        // Checked before the next start, which would otherwise take a stale lock for a running program.
        ASSERT_FALSE(QFileInfo::exists(m_dbPath + ".lock")) << "the lock goes with the program";
    }
    for (const auto& entry : std::filesystem::directory_iterator(m_tmp.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("tolvanik")) << "left behind: " << entry.path();
}

TEST_F(ProgramProcessTest, ASecondStartHandsOverToTheFirstAndEnds)
{
    QProcess first;
    start(first);
    ASSERT_TRUE(waitUntilRunning(first));

    QProcess second;
    start(second);
    expectCleanExit(second, "second start");
    EXPECT_TRUE(QString::fromLocal8Bit(second.readAllStandardError()).contains("already running"));
    EXPECT_EQ(first.state(), QProcess::Running) << "the first program keeps running";

    first.kill();
    first.waitForFinished();
}

TEST_F(ProgramProcessTest, TheLockOfACrashedProgramDoesNotBlock)
{
    QProcess crashed;
    start(crashed);
    ASSERT_TRUE(waitUntilRunning(crashed));
    ::kill(static_cast<pid_t>(crashed.processId()), SIGKILL);
    ASSERT_TRUE(crashed.waitForFinished());
    ASSERT_TRUE(QFileInfo::exists(m_dbPath + ".lock")) << "a crash leaves its lock behind";

    QProcess next;
    start(next, { "Fmain.N23" });
    expectCleanExit(next, "start after a crash");
    EXPECT_FALSE(QString::fromLocal8Bit(next.readAllStandardError()).contains("already running"));
}

} // namespace
} // namespace tolvanik::test
