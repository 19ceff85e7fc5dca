#pragma once

#include "desktop/gui/DesktopMonitor.h"
#include "desktop/gui/FloatingQuoteGrid.h"
#include "stocks/WatchList.h"
#include "store/Database.h"
#include "store/gui/DatasetModel.h"
#include "store/gui/SharedDatasets.h"
#include "support/TempDir.h"

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace tolvanik::test {

// One watch-list row as a tick would leave it.
struct DesktopStock {
    const char* code;
    std::optional<double> zxj;
    std::optional<double> zdf;
    std::optional<double> jg;
    const char* tb = "";
    bool monitored = true;
    double cbj = 0;
};

// A fresh seeded database, the data module on it, a stand-in main window and both desktop
// windows, created hidden as at start-up.
class GuiDesktopFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = m_dir.file("Data.db");
        Database::create(path);
        ASSERT_TRUE(m_data.open(QString::fromStdString(path))) << m_data.lastError().toStdString();
        m_monitor = std::make_unique<DesktopMonitor>(m_data);
        m_grid = std::make_unique<FloatingQuoteGrid>(m_data);
        m_mainWindow.resize(400, 300);
        m_mainWindow.show();
        // What the application's wiring does with the monitor's own commands.
        QObject::connect(m_monitor.get(), &DesktopMonitor::opened, &m_mainWindow, &QWidget::hide);
        QObject::connect(m_monitor.get(), &DesktopMonitor::closeDesktopRequested, &m_mainWindow, &QWidget::show);
    }

    Database& db() { return *m_data.database(); }

    void addStock(const DesktopStock& s)
    {
        ASSERT_EQ(AddToWatchList(db(), s.code, {}), AddOutcome::Added) << s.code;
        auto update = db().prepare("UPDATE t_ss SET zxj = ?1, zdf = ?2, jg = ?3, tb = ?4, \"check\" = ?5, cbj = ?6 "
                                   "WHERE code = ?7");
        const auto bindOptional = [&update](int i, std::optional<double> v) {
            if (v)
                update.bind(i, *v);
            else
                update.bindNull(i);
        };
        bindOptional(1, s.zxj);
        bindOptional(2, s.zdf);
        bindOptional(3, s.jg);
        update.bind(4, s.tb).bind(5, s.monitored ? 1 : 0).bind(6, s.cbj).bind(7, s.code).execute();
    }

    // What the data module does after a tick's batches.
    void afterTick()
    {
        m_data.refreshAfterWatchListBatch();
        m_data.refreshAfterIndexBatch();
    }

    TempDir m_dir;
    SharedDatasets m_data;
    QWidget m_mainWindow;
    std::unique_ptr<DesktopMonitor> m_monitor;
    std::unique_ptr<FloatingQuoteGrid> m_grid;
};

} // namespace tolvanik::test
