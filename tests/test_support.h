// Small helpers shared by test programs that wait for another thread or read a file back.
#pragma once
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

// The whole file as bytes (empty when it cannot be read).
inline std::vector<char> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}
