// The harness itself: nginx comes up with the fixture site, serves it with
// its redirects and protected area, and goes away again.
#include "tests/e2e/support/FixtureSite.h"
#include "tests/e2e/support/NginxServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace vorlin::test;

namespace {

// One blocking HTTP/1.0 request, for checking the server alone.
std::string Get(int port, const std::string& path, const std::string& extra = "") {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "";
    std::string req = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
    if (::write(fd, req.data(), req.size()) < 0) return "";
    std::string reply;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) reply.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return reply;
}

} // namespace

TEST(E2eHarness, ServesTheFixtureSite) {
    if (!NginxAvailable()) GTEST_SKIP() << "nginx is not installed";
    char dir[] = "/tmp/vorlin-site-XXXXXX";
    std::string root = ::mkdtemp(dir);
    TNginxServer server(root, FixtureServerConfig(root));
    WriteFixtureSite(root, server.Port());

    EXPECT_NE(Get(server.Port(), "/index.html").find("200 OK"), std::string::npos);
    std::string moved = Get(server.Port(), "/old.html");
    EXPECT_NE(moved.find("301"), std::string::npos);
    EXPECT_NE(moved.find("/new.html"), std::string::npos);
    std::string dirRedirect = Get(server.Port(), "/docs");
    EXPECT_NE(dirRedirect.find("Location: http://127.0.0.1:" + std::to_string(server.Port()) + "/docs/"),
              std::string::npos);
    EXPECT_NE(Get(server.Port(), "/private/secret.html").find("401"), std::string::npos);
    EXPECT_NE(Get(server.Port(), "/private/secret.html",
                  "Authorization: Basic YWxpY2U6d29uZGVybGFuZA==\r\n")
                  .find("200 OK"),
              std::string::npos);
    EXPECT_NE(Get(server.Port(), "/img/missing.gif").find("404"), std::string::npos);
    EXPECT_NE(Get(server.Port(), "/.htpasswd").find("403"), std::string::npos);
    EXPECT_NE(Get(server.Port(), "/listing/").find("a.txt"), std::string::npos);
    EXPECT_EQ(server.RequestCount("/index.html"), 1);
    server.Stop();
    EXPECT_EQ(Get(server.Port(), "/index.html"), "");
    std::string cmd = "rm -rf '" + root + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}
