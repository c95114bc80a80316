/*
 * Answers a lone --version argument with one flushed line; any other command line prints nothing
 * and yields false.
 */
#include "app/start_options.h"

#include <cstdio>
#include <cstring>

const char* ZelStudyVersion() { return ZEL_VERSION; }

bool PrintVersionIfAsked(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--version") != 0) return false;
    std::printf("zelstudy %s\n", ZelStudyVersion());
    std::fflush(stdout);
    return true;
}
