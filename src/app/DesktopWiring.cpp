#include "app/DesktopWiring.h"

#include "app/AlertNotifier.h"
#include "app/MainWindow.h"
#include "app/MonitoringCycle.h"
#include "desktop/gui/DesktopMonitor.h"
#include "desktop/gui/FloatingQuoteGrid.h"

namespace tolvanik {

void ConnectDesktopWindows(MainWindow& main, DesktopMonitor& monitor, FloatingQuoteGrid& grid)
{
    QObject::connect(&main, &MainWindow::desktopMonitorRequested, &monitor, &DesktopMonitor::openFromMenu);
    QObject::connect(&monitor, &DesktopMonitor::opened, &main, &QWidget::hide);
    // Brought back as the tray's restore does, so the window knows it is no longer away.
    QObject::connect(&monitor, &DesktopMonitor::closeDesktopRequested, &main, &MainWindow::restoreFromTray);
    QObject::connect(&monitor, &DesktopMonitor::exitRequested, &main, &MainWindow::exitApplication);
    QObject::connect(&main, &MainWindow::minimized, &monitor, &DesktopMonitor::showOnApplicationMinimize);
    QObject::connect(&main, &MainWindow::minimized, &grid, &FloatingQuoteGrid::showOnApplicationMinimize);

    MonitoringCycle* cycle = main.monitoringCycle();
    // The tick reads the condition on its own thread, so the cycle keeps a copy that follows the monitor.
    cycle->setShakeAllowed(monitor.shakeAllowed());
    QObject::connect(&monitor, &DesktopMonitor::shakeAllowedChanged, cycle, &MonitoringCycle::setShakeAllowed);
    QObject::connect(cycle, &MonitoringCycle::shakeRequested, &monitor, &DesktopMonitor::requestShake);
    QObject::connect(cycle, &MonitoringCycle::tickStarted, &monitor, &DesktopMonitor::dropQueuedShakes);
    new AlertNotifier(main, monitor);
}

} // namespace tolvanik
