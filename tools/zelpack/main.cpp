// zelpack: builds lesson files from JSON sources and prints lesson and result files as JSON.
#include <cstdio>
#include <cstring>
#include <string>

#include "zelpack.h"

namespace {

// Returns 2 so that a caller can print the usage and leave main in one statement.
int Usage() {
    std::fputs("usage: zelpack build SOURCE.json -o FILE\n"
               "       zelpack dump FILE [--kind VS|LS|SS|WS|WS-result] [--extract DIR]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 2) return Usage();
        std::string cmd = argv[1];
        if (cmd == "-h" || cmd == "--help") {
            // The usage text is the same as for a mistake, but asking for help is a success, so
            // its 2 is dropped.
            Usage();
            return 0;
        }
        if (cmd == "build") {
            std::string source, out;
            for (int i = 2; i < argc; ++i) {
                // An -o without a value after it fails this test and, starting with a dash, is no
                // source either, so it ends in the usage text.
                if (!std::strcmp(argv[i], "-o") && i + 1 < argc) out = argv[++i];
                else if (source.empty() && argv[i][0] != '-') source = argv[i];
                else return Usage();
            }
            if (source.empty() || out.empty()) return Usage();
            std::string error;
            if (!zelpack::BuildFile(source, out, error)) {
                // The message from BuildFile already starts with the file's name; the one from
                // DumpFile does not, so the dump branch adds it.
                std::fprintf(stderr, "zelpack: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
        if (cmd == "dump") {
            std::string file, dir, kind;
            for (int i = 2; i < argc; ++i) {
                if (!std::strcmp(argv[i], "--extract") && i + 1 < argc) dir = argv[++i];
                else if (!std::strcmp(argv[i], "--kind") && i + 1 < argc && kind.empty()) {
                    kind = argv[++i];
                    // Checked here so that a mistyped kind ends with code 2 before the file is
                    // opened.
                    if (!zelpack::IsDumpKind(kind)) return Usage();
                } else if (file.empty() && argv[i][0] != '-')
                    file = argv[i];
                else return Usage();
            }
            if (file.empty()) return Usage();
            zelpack::Json j;
            std::string error, note;
            if (!zelpack::DumpFile(file, dir, j, error, kind, &note)) {
                std::fprintf(stderr, "zelpack: %s: %s\n", file.c_str(), error.c_str());
                return 1;
            }
            // The note goes to standard error, which keeps standard output pure JSON.
            if (!note.empty()) std::fprintf(stderr, "zelpack: %s: %s\n", file.c_str(), note.c_str());
            std::string text = zelpack::ToText(j);
            text += '\n';
            // The flush is part of the check, because a full disk may show only when the buffer is
            // written out.
            if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) return 1;
            return 0;
        }
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelpack: %s\n", e.what());
        return 1;
    }
}
