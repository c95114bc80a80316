// zelsample-gcheck GCHECK_JSON TARGET_INI
//
// Installs the sample course's grammar-check codes as the teacher's code list: one
// "code=label" line per code of gcheck.json, in CP949 with CR LF, written to TARGET_INI
// only when no file exists there, so that a teacher's own edits survive a rebuild.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "text/cp949.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zelsample-gcheck GCHECK_JSON TARGET_INI\n";
        return 2;
    }
    const fs::path target = argv[2];
    std::error_code ec;
    if (fs::exists(target, ec)) return 0;
    std::ifstream in(argv[1], std::ios::binary);
    nlohmann::json codes = nlohmann::json::parse(in, nullptr, false);
    if (!in || codes.is_discarded() || !codes.is_object()) {
        std::cerr << "zelsample-gcheck: " << argv[1] << " is not a code table\n";
        return 1;
    }
    std::string out;
    for (auto it = codes.begin(); it != codes.end(); ++it) {
        if (!it.value().is_object() || !it.value().contains("label") || !it.value()["label"].is_string()) continue;
        bool ok = true;
        const std::string line = Utf8ToCp949(it.key() + "=" + it.value()["label"].get<std::string>(), &ok);
        if (!ok) {
            std::cerr << "zelsample-gcheck: code " << it.key() << " does not fit CP949\n";
            return 1;
        }
        out += line + "\r\n";
    }
    fs::create_directories(target.parent_path(), ec);
    const fs::path tmp = fs::path(target.string() + ".tmp");
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << out;
        if (!f.flush()) {
            std::cerr << "zelsample-gcheck: cannot write " << tmp << "\n";
            return 1;
        }
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        std::cerr << "zelsample-gcheck: cannot write " << target << "\n";
        return 1;
    }
    return 0;
}
