/*
 * Derives the places to look for a module from the running executable's own path, and returns an
 * empty list when that path cannot be read.
 */
#include "ui/program_module.h"

std::vector<std::filesystem::path> ProgramModuleCandidates(const char* fileName) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For /opt/a/bin/app this is /opt/a/lib/zelstudy.
        out.push_back(exe.parent_path().parent_path() / "lib" / "zelstudy" / fileName);
        out.push_back(exe.parent_path() / fileName);
    }
    return out;
}
