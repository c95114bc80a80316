#include "ui/web_engine.h"

#include "ui/program_module.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

// Qt's global share context: web views draw through OpenGL contexts that share with it.
// (Exported by Qt GUI for the modules that need it; declared in no public header.)
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

constexpr const char* kModuleName = "libzelstudy_web.so";
bool g_loaded = false;

// What Qt WebEngine does when it is linked and starts with the application: the shared
// OpenGL context it needs exists before the engine's library is loaded (its start-up
// code checks for it).
QOpenGLContext* g_shareContext = nullptr;

void DeleteShareContext() {
    qt_gl_set_global_share_context(nullptr);
    delete g_shareContext;
    g_shareContext = nullptr;
}

void ShareOpenGlContext() {
    if (QOpenGLContext::globalShareContext()) return;
    g_shareContext = new QOpenGLContext;
    g_shareContext->setFormat(QSurfaceFormat::defaultFormat());
    g_shareContext->create();
    qt_gl_set_global_share_context(g_shareContext);
    qAddPostRoutine(DeleteShareContext);
}

IZeWebEngine* Load() {
    if (!QCoreApplication::instance()) return nullptr;
    for (const std::filesystem::path& path : ProgramModuleCandidates(kModuleName)) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        ShareOpenGlContext();
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) continue;
        auto entry = reinterpret_cast<IZeWebEngine* (*)()>(::dlsym(handle, "ZelWebEngineEntry"));
        if (IZeWebEngine* engine = entry ? entry() : nullptr) {
            g_loaded = true;
            return engine;  // the module stays loaded for the rest of the run
        }
        ::dlclose(handle);
    }
    return nullptr;
}

}  // namespace

IZeWebEngine* WebEngine() {
    static IZeWebEngine* engine = nullptr;
    if (!engine) engine = Load();
    return engine;
}

bool IsWebEngineLoaded() { return g_loaded; }
