// Helpers shared by the settings tests: a fresh folder per test, a file writer and a
// message-box recorder.
#pragma once
#include "text/message_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

inline std::filesystem::path FreshDir(const std::string& name) {
    auto p = std::filesystem::temp_directory_path() / ("zel_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

inline void WriteFile(const std::filesystem::path& p, const std::string& data) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << data;
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Records every message box and answers with `answer`.
struct MessageRecorder {
    std::vector<std::string> texts;
    MessageBoxHandler old;
    explicit MessageRecorder(int answer = IDOK) {
        old = SetMessageBoxHandler([this, answer](const std::string& t, unsigned) {
            texts.push_back(t);
            return answer;
        });
    }
    ~MessageRecorder() { SetMessageBoxHandler(old); }
};
