// zelstudy: the study player. Started by the course's web site with one argument, the
// session ("semester=..;volume=..;date=..;id=..;editable=..;lect=..") or a link
// "zelstudy:<the session, percent-encoded>"; "zelstudy --version" prints the version.
#include "app/end_signals.h"
#include "app/start_options.h"
#include "app/zelstudy_app.h"
#include "ui/message_box_qt.h"

#include <QApplication>
#include <QStringList>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (PrintVersionIfAsked(argc, argv)) return 0;
    // No OpenGL at start: the web views set up the shared context they need when the web
    // engine is first loaded (ui/web_engine.h).
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtMessageBoxHandler();

    // The arguments Qt left (its own options are taken out), after the program name.
    std::vector<std::string> args;
    const QStringList list = QCoreApplication::arguments();
    for (qsizetype i = 1; i < list.size(); ++i) args.push_back(list[i].toLocal8Bit().toStdString());

    CZelStudyApp zelstudy(std::move(args));
    // The desktop's SIGTERM (logout, shutdown), SIGINT and SIGHUP end the run cleanly.
    InstallEndSignals([&zelstudy](int) { zelstudy.EndAtOnce(); });
    return zelstudy.Run();
}
