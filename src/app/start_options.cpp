#include "app/start_options.h"

#include "app/main_dlg.h"
#include "settings/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

const char* ZelStudyVersion() { return ZEL_VERSION; }

bool PrintVersionIfAsked(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--version") != 0) return false;
    std::printf("zelstudy %s\n", ZelStudyVersion());
    std::fflush(stdout);
    return true;
}

void RestartScaledToFit(const std::vector<std::string>& args) {
    static const char kMarker[] = "ZELSTUDY_SCALED";
    if (std::getenv(kMarker)) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || args.empty()) return;
    const QRect area = screen->availableGeometry();
    const double factor = ScaleDownToFit(area.width(), area.height(), CMainDlg::kWidth, CMainDlg::kHeight);
    if (factor >= 1.0) return;
    char text[32];
    ::setenv("QT_SCALE_FACTOR", NextScaleFactorText(std::getenv("QT_SCALE_FACTOR"), factor, text), 1);
    ::setenv(kMarker, "1", 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    // The restart failed: go on at the desktop's scale.
}
