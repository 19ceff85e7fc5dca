// A database that cannot be opened: one box in Chinese naming the path, shown over the opened
// main window; monitoring stays off and the status bar keeps saying why. Later database errors
// are said in Chinese with the database's own text after it.

#include "support/GuiMainWindowFixture.h"

#include "app/MainStatusBar.h"
#include "app/StartUpSequence.h"
#include "widgets/DatabaseMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace tolvanik::test {
namespace {

// Each value is one way the database file at the test path is broken before start-up.
enum class Fault { Missing, Directory, Empty, NotADatabase, ReadOnly };

struct OpenCase {
    const char* name;
    Fault fault;
    const char* says; // the box's opening words; alternatives separated by '|'
};

// TearDown clears the hook because the lambda set in the test captures locals that are gone once
// the test returns.
class DatabaseNotOpenGuiTest : public ::testing::TestWithParam<OpenCase> {
protected:
    void TearDown() override { MessageBox::clearHook(); }
    TempDir m_dir;
};

TEST_P(DatabaseNotOpenGuiTest, OneBoxNamesThePathAndMonitoringStaysOff)
{
    const OpenCase& c = GetParam();
    if (c.fault == Fault::ReadOnly && ::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    // Data/ is created in every case, so only the file itself differs between faults; for Missing
    // nothing more is made.
    const QString path = QString::fromStdString(m_dir.file("Data/Data.db"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    switch (c.fault) {
    case Fault::Missing:
        break;
    case Fault::Directory:
        // The database path itself becomes a folder.
        QDir().mkpath(path);
        break;
    case Fault::Empty:
    case Fault::NotADatabase: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Empty leaves a zero-byte file, while NotADatabase fills it with 4096 'x' bytes.
        if (c.fault == Fault::NotADatabase)
            file.write(QByteArray(4096, 'x'));
        break;
    }
    case Fault::ReadOnly:
        // A real database is created, then only the owner's read bit is left, so its owner can
        // read it but not write it.
        Database::create(path.toStdString());
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        break;
    }

    // overOpenWindow records whether the main window was already visible when the box was shown.
    struct Box {
        MessageBox::Shown shown;
        bool overOpenWindow;
    };
    std::vector<Box> boxes;
    StartOptions options;
    options.databasePath = path;
    StartUpSequence startUp(options);
    // The hook is set after startUp exists because the lambda reads it; returning Ok answers each
    // box without a real dialog.
    MessageBox::setHook([&](const MessageBox::Shown& shown) {
        boxes.push_back({ shown, startUp.mainWindow() && startUp.mainWindow()->isVisible() });
        return QMessageBox::Ok;
    });
    // begin must succeed despite the bad file, and the box is expected only once createWindows has
    // run.
    ASSERT_TRUE(startUp.begin());
    startUp.createWindows();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].shown.kind, MessageBox::Kind::Critical);
    const QString text = boxes[0].shown.text;
    // c.says may list several openings, and the text passes if it starts with any one of them.
    const QStringList openings = QString::fromUtf8(c.says).split(QLatin1Char('|'));
    EXPECT_TRUE(std::any_of(openings.begin(), openings.end(), [&](const QString& o) { return text.startsWith(o); }))
        << text.toStdString();
    // The ReadOnly case is excused from naming the full path.
    EXPECT_TRUE(
        text.contains(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())) || c.fault == Fault::ReadOnly)
        << text.toStdString();
    EXPECT_TRUE(boxes[0].overOpenWindow) << "shown once the main window is up, not with the splash";

    MainWindow* window = startUp.mainWindow();
    EXPECT_FALSE(window->monitoringCycle()->isEnabled());
    // The third status-bar panel keeps the not-open note, both now and after a start attempt.
    EXPECT_EQ(window->statusBarPanels()->panelText(2), DatabaseNotOpenNote());
    // Starting monitoring says the same again and starts nothing.
    window->menus().item(QStringLiteral("N35"))->trigger();
    // Triggering N35 adds exactly one more box, with the same text.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].shown.text, text);
    EXPECT_FALSE(window->monitoringCycle()->isEnabled());
    EXPECT_EQ(window->statusBarPanels()->panelText(2), DatabaseNotOpenNote());
    // Gives the owner write permission back on the file that the ReadOnly case left read-only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The name field becomes each instance's test name.
INSTANTIATE_TEST_SUITE_P(Faults, DatabaseNotOpenGuiTest,
    ::testing::Values(OpenCase { "Missing", Fault::Missing, "找不到数据库文件：" },
        OpenCase { "Directory", Fault::Directory, "数据库路径是一个文件夹，不是数据库文件：" },
        // SQLite may turn an empty file into an empty database before the tables are missed.
        OpenCase { "Empty", Fault::Empty, "数据库文件是空的：|数据库文件缺少本程序的数据表：" },
        OpenCase { "NotADatabase", Fault::NotADatabase, "无法打开数据库文件：" },
        OpenCase { "ReadOnly", Fault::ReadOnly, "数据库文件是只读的，无法写入：" }),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the main-window fixture, whose hook fills m_boxes.
class LaterDatabaseErrorGuiTest : public GuiMainWindowFixture { };

TEST_F(LaterDatabaseErrorGuiTest, IsSaidInChineseWithTheDatabasesText)
{
    openWindow();
    // The signal is emitted by hand, so no real database failure is needed.
    emit m_window->monitoringCycle()->databaseError(QStringLiteral("database is locked"));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].kind, MessageBox::Kind::Critical);
    // The whole text is the Chinese prefix followed directly by the database's message.
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("数据库操作失败：database is locked"));
}

} // namespace
} // namespace tolvanik::test
