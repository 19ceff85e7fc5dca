#pragma once

// A main window on a fresh database against the in-process simulated market, with message boxes
// and browser links answered by hooks. Header-only: GUI helpers stay out of the core test library.

#include "app/ExternalLinks.h"
#include "app/MainWindow.h"
#include "app/MonitoringCycle.h"
#include "stocks/WatchList.h"
#include "store/Database.h"
#include "store/gui/SharedDatasets.h"
#include "support/TempDir.h"
#include "widgets/MessageBox.h"

#include "SimulatedMarket.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tolvanik::test {

// Waits for a condition while the event loop runs, never longer than the time-out.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

class GuiMainWindowFixture : public ::testing::Test {
protected:
    // Codes of the watch list every test starts with.
    static std::vector<std::string> watchListCodes() { return { "sh600519", "sz000001", "sh601318", "sz000858" }; }

    void SetUp() override
    {
        m_market = std::make_unique<sim::SimulatedMarket>(marketOptions());
        m_market->start(0);
        m_dbPath = m_dir.file("Data.db");
        Database db = Database::create(m_dbPath);
        int shares = 100;
        for (const std::string& code : watchListCodes()) {
            StockSettings s { "10", std::to_string(shares), "0", "0", "1" };
            AddToWatchList(db, code, s);
            shares += 100;
        }
        MessageBox::setHook([this](const MessageBox::Shown& shown) {
            m_boxes.push_back(shown);
            return QMessageBox::Yes;
        });
        ExternalLinks::setHook([this](const QUrl& url) { m_opened.push_back(url); });
    }

    void TearDown() override
    {
        m_window.reset();
        m_data.reset();
        MessageBox::clearHook();
        ExternalLinks::clearHook();
    }

    virtual sim::SimOptions marketOptions() const
    {
        sim::SimOptions o;
        o.delay = std::chrono::milliseconds(600);
        return o;
    }

    // Runs SQL on the test's database before the window opens (or beside it: another connection).
    void exec(const std::string& sql)
    {
        Database db = Database::open(m_dbPath);
        db.exec(sql);
    }

    double queryNumber(const std::string& sql)
    {
        Database db = Database::open(m_dbPath);
        Statement st = db.prepare(sql);
        return st.step() ? st.real(0) : 0.0;
    }

    enum class Monitoring { Off, On };

    // The window as start-up leaves it when `On`; otherwise idle, so nothing changes under the test.
    void openWindow(int intervalMs = 50, Monitoring monitoring = Monitoring::Off)
    {
        m_data = std::make_unique<SharedDatasets>();
        ASSERT_TRUE(m_data->open(QString::fromStdString(m_dbPath))) << m_data->lastError().toStdString();
        MainWindowOptions options;
        options.quoteUrl = QString::fromStdString(m_market->baseUrl());
        options.trayAvailable = [this] { return m_trayAvailable; };
        options.monitoringIntervalMs = intervalMs;
        m_window = std::make_unique<MainWindow>(m_data.get(), options);
        if (monitoring == Monitoring::On)
            m_window->startUp();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    QAction* item(const char* name) const
    {
        QAction* a = m_window->menus().item(QString::fromUtf8(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    // Waits until the monitoring cycle has finished this many ticks since the spy was made.
    static bool waitForTicks(QSignalSpy& finished, int ticks)
    {
        return WaitFor([&] { return finished.count() >= ticks; });
    }

    TempDir m_dir;
    std::string m_dbPath;
    std::unique_ptr<sim::SimulatedMarket> m_market;
    std::unique_ptr<SharedDatasets> m_data;
    std::unique_ptr<MainWindow> m_window;
    std::vector<MessageBox::Shown> m_boxes;
    std::vector<QUrl> m_opened;
    bool m_trayAvailable = true;
};

} // namespace tolvanik::test
