// For the tests of a page's transfer against a server that accepts the connection and
// never answers: the silent server, and a watcher that counts the user-interface
// thread's timer ticks and notes whether the input was blocked while the runner ran.
#pragma once
#include "ui/transfer_runner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTimer>

// A loopback port that listens and never accepts: the kernel completes every connection,
// nobody ever reads or answers.
class CSilentServer {
  public:
    CSilentServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_fd, 16) != 0)
            return;
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~CSilentServer() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CSilentServer(const CSilentServer&) = delete;
    CSilentServer& operator=(const CSilentServer&) = delete;
    int Port() const { return m_port; }

  private:
    int m_fd = -1;
    int m_port = 0;
};

// Counts 20 ms ticks of the user-interface thread while runner runs a transfer.
class CTransferWatch {
  public:
    explicit CTransferWatch(const CZeTransferRunner& runner) : m_runner(runner) {
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            if (!m_runner.IsRunning()) return;
            ++m_nTicksDuring;
            if (m_runner.IsInputBlocked()) m_bBlocked = true;
        });
        m_timer.start(20);
    }
    int m_nTicksDuring = 0;
    bool m_bBlocked = false;

  private:
    const CZeTransferRunner& m_runner;
    QTimer m_timer;
};
