// FreePort: a TCP port on 127.0.0.1 that nobody listens on now, for a server
// a test starts (the port is free when asked, not held), and a listening
// socket on such a port for a server the test is itself.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace isdnta::test {

// A socket bound to a port on 127.0.0.1 the system chose; the port in *port.
inline int boundOnLoopback(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

inline int freeTcpPort() {
    int port = 0;
    ::close(boundOnLoopback(&port));
    return port;
}

// A server socket of the test's own, listening on 127.0.0.1.
inline int listeningOnLoopback(int* port) {
    const int fd = boundOnLoopback(port);
    ::listen(fd, 4);
    return fd;
}

}  // namespace isdnta::test
