#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "app/StartUpSequence.h"
#include "app/StartupMeasurement.h"
#include "app/TerminationSignals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <iostream>
#include <memory>

using namespace tolvanik;

// Parses the command line, then runs the start-up sequence and the event loop. Once the windows
// exist, it starts either a screenshot tour, which wins when both are asked for, or a start-up
// measurement. Whichever one runs ends the event loop when it finishes.
int main(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    std::string error;
    std::optional<StartOptions> options = ParseStartOptions(std::vector<std::string>(argv, argv + argc), error);
    // Bad options print the reason and the usage, then exit with status 2 before any Qt object
    // exists.
    if (!options) {
        std::cerr << "tolvanik: " << error << "\n" << StartOptionsUsage();
        return 2;
    }
    // Screenshots need no desktop: the platform is chosen before the application object exists.
    if (!options->screenshotsDir.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    // Only the measurement needs a folder of its own; nothing else leaves anything in /tmp.
    std::unique_ptr<QTemporaryDir> measureDir;
    if (options->measure) {
        // The folder lives until main returns, because QTemporaryDir deletes it on destruction and
        // the database path points inside it.
        measureDir = std::make_unique<QTemporaryDir>();
        options->databasePath = StartupMeasurement::prepareDatabase(measureDir->path());
    }

    StartUpSequence startUp(*options);
    ScreenshotTour tour(startUp, options->screenshotsDir);
    StartupMeasurement measurement(startUp, sinceMain);
    QObject::connect(&startUp, &StartUpSequence::windowsCreated, &app, [&] {
        if (!options->screenshotsDir.isEmpty())
            tour.start();
        else if (options->measure)
            measurement.start();
    });
    QObject::connect(&tour, &ScreenshotTour::finished, &app, &QCoreApplication::exit);
    QObject::connect(&measurement, &StartupMeasurement::finished, &app, &QCoreApplication::exit);
    TerminationSignals termination;
    // With a main window, the request closes the program through exitApplication. Otherwise the
    // exit is queued, because QCoreApplication::exit does nothing while no event loop runs.
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [&startUp, &app] {
        if (MainWindow* main = startUp.mainWindow())
            main->exitApplication();
        else // still starting: end as soon as the event loop runs
            QMetaObject::invokeMethod(
                &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    // The termination handler is connected before this call, so a request that arrives during
    // start-up is still handled.
    if (!startUp.begin()) {
        std::cerr << "tolvanik: already running on this database; brought it to the front\n";
        return 0;
    }
    return app.exec();
}
