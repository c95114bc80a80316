// The accepting front of the study server: it owns the listening socket and every
// connection, and hands a request to a worker only once the whole request (head and body)
// is in memory; the worker's answer goes back to the front, which sends it. Reading and
// writing run on one event thread, so a slow or silent client holds a connection slot and
// never a worker.
//
// Every request is bounded: the head must arrive within headTimeoutMs and stay within
// maxRequestLine, maxHeadBytes and maxHeaderLines (else 414 or 431); the body may not be
// larger than maxBodyBytes (413) and must keep an average rate of minRate bytes a second
// after a grace time (else 408); the answer must leave at that rate too. One request per
// connection ("Connection: close"); request bodies must carry Content-Length (411).
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

struct HttpFrontOptions {
    int headTimeoutMs = 10000;                 // the whole head must arrive within this time
    int graceMs = 10000;                       // body and answer: time allowed before the rate counts
    std::size_t minRate = 1024;                // body and answer: average bytes a second after the grace
    std::size_t maxRequestLine = 8192;         // longer request line: 414
    std::size_t maxHeadBytes = 32768;          // longer head: 431
    int maxHeaderLines = 100;                  // more header lines: 431
    std::size_t maxBodyBytes = 16u << 20;      // larger body: 413
    std::size_t maxBufferedBytes = 256u << 20; // all bodies in memory at once; beyond: 503
    int workers = 16;                          // requests handled at once
    int backlog = 1024;                        // listen backlog (the kernel may cap it)
    int maxConnections = 1000;                 // open connections; more are answered 503
};

class CHttpFront {
  public:
    // Answers one complete request (the raw head and body as received) with the complete
    // raw answer. Called on worker threads, several at once.
    using Handler =
        std::function<std::string(const std::string& request, const std::string& peerIp, int peerPort)>;
    // One line about a request the front itself refused (time-out, oversize); may be empty.
    using Logger = std::function<void(const std::string&)>;

    CHttpFront(HttpFrontOptions options, Handler handler, Logger log = {});
    ~CHttpFront();
    CHttpFront(const CHttpFront&) = delete;
    CHttpFront& operator=(const CHttpFront&) = delete;

    // Binds and listens; port 0 picks a free one. The bound port, or -1.
    int Bind(const std::string& address, int port);
    // Serves until Stop; false when not bound.
    bool Run();
    void Stop();
    bool IsRunning() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
