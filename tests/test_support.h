// Small helpers shared by test programs that wait for another thread or read a file back.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// Polls ready every 10 ms until it holds or limitMs have passed; the last answer counts.
inline bool WaitUntil(const std::function<bool()>& ready, int limitMs = 10000) {
    for (int waited = 0; waited < limitMs; waited += 10) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ready();
}

// Where a test saves a screenshot for a person to look at: $ZEL_SHOTS_DIR/<folder>/<name>
// when that is set, else under "zelstudy-shots" in the system's temporary folder. The
// folder is made.
inline std::filesystem::path ShotPath(const std::string& folder, const std::string& name) {
    const char* dir = std::getenv("ZEL_SHOTS_DIR");
    const std::filesystem::path base =
        dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path() / "zelstudy-shots";
    std::error_code ec;
    std::filesystem::create_directories(base / folder, ec);
    return base / folder / name;
}

// A loopback port that was free when asked (nothing holds it afterwards); 0 when none
// could be had.
inline int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// The whole file as bytes (empty when it cannot be read).
inline std::vector<char> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// "METHOD path" of each study-server log line that records an answered GET or POST, in
// order ("2026-12-16 20:01:21 127.0.0.1 GET /path 200 140" gives "GET /path").
inline std::vector<std::string> RequestPaths(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        for (const char* method : {" GET /", " POST /"}) {
            const size_t at = line.find(method);
            if (at == std::string::npos) continue;
            const size_t end = line.find(' ', at + std::char_traits<char>::length(method));
            out.push_back(line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
        }
    return out;
}
