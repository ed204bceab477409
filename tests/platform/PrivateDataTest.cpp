// Where the program keeps its data and how it keeps secrets: the program
// directory chosen for an installed copy, passwords hidden in printed
// addresses, files that hold passwords readable by their owner only.
#include "platform/FileSystem.h"
#include "platform/HiddenPasswords.h"
#include "platform/ProgramHome.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace vorlin;

namespace {

TEST(ProgramHome, AnInstalledProgramKeepsItsDataPerUser) {
    TProgramHomeSources s;
    s.ProgramDir = "/opt/vorlin/bin/";
    s.XdgDataHome = "/home/ann/.data";
    s.UserHome = "/home/ann";
    EXPECT_EQ(ChooseProgramHome(s), "/opt/vorlin/bin/") << "a program the user may write beside keeps its data there";
    s.ProgramDirWritable = false;
    EXPECT_EQ(ChooseProgramHome(s), "/home/ann/.data/HTTPVorlin/");
    s.XdgDataHome = "relative/data";  // not absolute: not to be used
    EXPECT_EQ(ChooseProgramHome(s), "/home/ann/.local/share/HTTPVorlin/");
    s.XdgDataHome.clear();
    EXPECT_EQ(ChooseProgramHome(s), "/home/ann/.local/share/HTTPVorlin/");
    s.UserHome.clear();
    EXPECT_EQ(ChooseProgramHome(s), "/opt/vorlin/bin/") << "no home of the user's at all";
    // The option and the variable win over all of it.
    s.HomeVariable = "/srv/vorlin";
    EXPECT_EQ(ChooseProgramHome(s), "/srv/vorlin/");
    s.HomeOption = "/tmp/h/";
    EXPECT_EQ(ChooseProgramHome(s), "/tmp/h/");
}

TEST(HiddenPasswords, EveryAddressShowsItsUserButNotItsPassword) {
    EXPECT_EQ(HideURLPasswords("http://alice:s3cret@host/a.html (5 Bytes) wurde heruntergeladen"),
              "http://alice:***@host/a.html (5 Bytes) wurde heruntergeladen");
    EXPECT_EQ(HideURLPasswords("Redirect: http://a:b@h/x->http://c:d@h/x/"), "Redirect: http://a:***@h/x->http://c:***@h/x/");
    EXPECT_EQ(HideURLPasswords("404 Not Found http://u:p@h:8080/m.gif Link war auf http://u:p@h:8080/"),
              "404 Not Found http://u:***@h:8080/m.gif Link war auf http://u:***@h:8080/");
    EXPECT_EQ(HideURLPasswords("'http://u:p:q@h'"), "'http://u:***@h'");
    EXPECT_EQ(HideURLPasswords("http://u:@h/"), "http://u:***@h/");
    EXPECT_EQ(HideURLPasswords("http://u:p@h?q=a@b"), "http://u:***@h?q=a@b");
    // What holds no password stays as it is.
    for (const char* same : {"http://alice@host/", "http://host/a@b:c", "mailto:bob@example.org", "a://", "://u:p@h",
                             "see http://host/?x=1:2@3", ""})
        EXPECT_EQ(HideURLPasswords(same), same);
}

std::string TempDir() {
    char pattern[] = "/tmp/vorlin-private-XXXXXX";
    return std::string(mkdtemp(pattern)) + "/";
}

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(PrivateFiles, AreCreatedAndRewrittenReadableByTheirOwnerOnly) {
    const std::string dir = TempDir();
    const std::string path = dir + "passwords.lst";
    auto write = [](TFileStream& f) { f.WriteBuffer("x", 1); };
    WriteFileAtomically(path, write, kPrivateFileMode);
    EXPECT_EQ(ModeOf(path), 0600u);
    WriteFileAtomically(path, write, kPrivateFileMode);
    EXPECT_EQ(ModeOf(path), 0600u) << "a rewrite";
    // A temporary file left by a crash, readable by all, lends the new file nothing.
    const std::string stale = path + ".tmp" + std::to_string(::getpid());
    TFileStream(stale, fmCreate, std::string(), 0644);
    ::chmod(stale.c_str(), 0644);
    WriteFileAtomically(path, write, kPrivateFileMode);
    EXPECT_EQ(ModeOf(path), 0600u);
    // Other data files stay as they were.
    WriteFileAtomically(dir + "page.html", write);
    EXPECT_EQ(ModeOf(dir + "page.html"), 0644u & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
    DeleteFile(path);
    DeleteFile(dir + "page.html");
    RemoveDir(dir);
}

} // namespace
