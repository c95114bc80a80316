// The study server: every request of the player's study-server catalogue under
// "/onlinestudy_v2_proc", the study-site pages the player shows (RC reading page, SS
// lecture, grammar-check explanations) and the dictionary page "/small_index.nhn".
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "http_front.h"

struct StudyServerOptions {
    std::filesystem::path course;                 // the course folder
    std::filesystem::path data;                   // progress database and uploads
    size_t maxRequestBytes = 16 * 1024 * 1024;    // larger request bodies are refused (413)
    // Time, size and rate bounds of every request, workers and backlog (maxBodyBytes is
    // taken from maxRequestBytes).
    HttpFrontOptions front;
    int newLearnersPerDay = 2000; // ids never seen before, per day (UTC); 0: no bound
    // PostgreSQL: the daily limit above is stored in the database for every process; it
    // replaces a stored one only when given explicitly.
    bool newLearnersPerDayGiven = false;
    // Empty: progress in SQLite and uploads in files under data. Otherwise a libpq
    // connection string or URI (without a password) of the PostgreSQL database that keeps
    // both, shared by every server process of the course.
    std::string database;
    int databaseConnections = 8;  // the pool of connections of this process
    // One line per request; empty = no logging.
    std::function<void(const std::string&)> log;
};

class CStudyServer {
public:
    explicit CStudyServer(StudyServerOptions options);
    ~CStudyServer();
    CStudyServer(const CStudyServer&) = delete;
    CStudyServer& operator=(const CStudyServer&) = delete;

    // Creates the data folder and opens the progress database; false with a reason.
    bool Init(std::string& error);
    // Binds to address and port; false when the address is in use or invalid.
    bool Bind(const std::string& address, int port);
    // Binds to a free port of address; the port, or -1.
    int BindToAnyPort(const std::string& address);
    // Serves until Stop (blocks the calling thread).
    bool Run();
    void Stop();
    bool IsRunning() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
