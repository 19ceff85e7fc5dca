#include "app/DesktopWiring.h"

#include "app/MonitoringCycle.h"
#include "app/Umain.h"
#include "desktop/Uhind.h"
#include "desktop/Uhind2.h"
#include "store/Udata.h"

namespace tolvanik {

void ConnectDesktopWindows(TFmain& main, TFhind2& monitor, TFHind& grid)
{
    TFmain* mainForm = &main;
    TFhind2* monitorForm = &monitor;
    TFHind* gridForm = &grid;
    // The tick reads the condition on its own thread; it changes only through these commands.
    auto updateShake = [mainForm, monitorForm] {
        mainForm->Timer1()->setShakeAllowed(DesktopShakeAllowed(mainForm->DesktopMonitorUnused, *monitorForm));
    };
    main.setDesktopMonitorHook([mainForm, monitorForm, updateShake] {
        OpenDesktopMonitor(mainForm->data()->database(), mainForm, *monitorForm, mainForm->DesktopMonitorUnused);
        updateShake();
    });
    main.addMinimizeHook([monitorForm, gridForm] { ApplicationMinimizeHook(*monitorForm, *gridForm); });
    QObject::connect(&monitor, &TFhind2::closeDesktopRequested, &main, [mainForm, monitorForm, updateShake] {
        CloseDesktopMonitor(nullptr, *monitorForm, mainForm->DesktopMonitorUnused);
        // Brought back as the tray's restore does, so the form knows it is no longer away.
        mainForm->N8Click();
        updateShake();
    });
    QObject::connect(&monitor, &TFhind2::exitRequested, &main, &TFmain::N11Click);
    QObject::connect(&monitor, &TFhind2::shakeSettingChanged, &main, updateShake);
    QObject::connect(main.Timer1(), &MonitoringCycle::shakeRequested, &monitor, &TFhind2::ShakeDesktopMonitor);
    QObject::connect(main.Timer1(), &MonitoringCycle::tickStarted, &monitor, &TFhind2::dropQueuedShakes);
    QObject::connect(&monitor, &TFhind2::shakeSettingChanged, &monitor, [monitorForm](bool enabled) {
        if (!enabled)
            monitorForm->dropQueuedShakes();
    });
    updateShake();
}

} // namespace tolvanik
