/*
 * Fetches a metrics page over a raw loopback socket and checks text with the promtool command
 * line. Both return a value on every failure instead of throwing, so a test reports the outcome
 * itself.
 */
#include "support/scrape.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace qovrel::test {

std::string scrapeMetrics(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Empty stands for no answer, as after a failed connect, a short write or a reply without
    // headers.
    if (fd < 0) return {};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        // HTTP/1.0: the server closes the connection after the body.
        const std::string request = "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buf[4096];
            // Reads until the server closes, which HTTP/1.0 guarantees marks the end of the body.
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
                reply.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // The body starts after the first blank line; the status line is not looked at.
    const auto body = reply.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

PromtoolVerdict promtoolCheck(const std::string& scrape) {
    char pattern[] = "/tmp/qovrel-scrape-XXXXXX";
    const int fd = ::mkstemp(pattern);
    // mkstemp only reserves a unique name; the file is then rewritten through a stream.
    if (fd < 0) return {false, "cannot write a scratch file"};
    ::close(fd);
    std::ofstream(pattern, std::ios::binary) << scrape;
    // stderr is merged so the verdict's output holds promtool's complaints.
    const std::string command = std::string("promtool check metrics < ") + pattern + " 2>&1";
    PromtoolVerdict v;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            v.output.append(buf, n);
        const int status = ::pclose(p);
        // Accepted only for a normal exit with status 0; a signal or a failed popen leaves ok
        // false.
        v.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        v.output = "cannot run promtool";
    }
    std::remove(pattern);
    return v;
}

} // namespace qovrel::test
