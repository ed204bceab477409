// What `vorlin` prints and writes, as a user sees it in a pipe or a file:
// passwords hidden in every address, files with secrets private, the log
// into a file with -o, internal warnings only when asked for, the version
// and the manual page made from the help.
#include "tests/cli/ProgramTestSupport.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <sys/stat.h>

using namespace vorlin;
using namespace vorlin::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class OutputAndSecrets : public TProgramTest {
protected:
    void SetUp() override {
        // A redirect, a file, a missing image.
        site.Route("/", TSiteServer::Page("<a href=\"old.html\">old</a> <a href=\"d\">d</a> <a href=\"gone.gif\">x</a>"));
        site.Route("/old.html", TSiteServer::Status(301, "Moved", {"Location: " + site.Url("/new.html")}));
        site.Route("/new.html", TSiteServer::Page("new"));
        site.Route("/d", TSiteServer::File("a file", "text/plain"));
        // Below "tree/": a file ("d") with addresses below it.
        site.Route("/tree/", TSiteServer::Page("<a href=\"d\">d</a> <a href=\"d/x\">x</a> <a href=\"d/y/z\">z</a>"));
        site.Route("/tree/d", TSiteServer::File("a file", "text/plain"));
    }
    // The site's address with a user name and password in it.
    std::string SecretURL() const { return "http://alice:s3cret@127.0.0.1:" + std::to_string(site.Port()) + "/"; }
    static unsigned ModeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
};

TEST_F(OutputAndSecrets, APasswordInTheAddressIsShownNowhere) {
    const std::string get = "get -v --debug --home '" + Home() + "' " + SecretURL() + " '" + Target() + "'";
    ASSERT_EQ(Run(get), 0) << Err;
    const std::string all = Out + Err;
    EXPECT_THAT(all, Not(HasSubstr("s3cret")));
    EXPECT_THAT(all, HasSubstr("Project /Quick Projects/" + Caption() + ": http://alice:***@127.0.0.1:"));
    EXPECT_THAT(all, HasSubstr("http://alice:***@127.0.0.1:" + std::to_string(site.Port()) + "/d (6 bytes)"));
    EXPECT_THAT(all, HasSubstr("Redirect: http://alice:***@")) << "the debug lines";
    EXPECT_THAT(Err, HasSubstr("404 Not Found http://alice:***@")) << "the error lines";
    EXPECT_THAT(Out, HasSubstr(" Receiving file info  http://alice:***@")) << "the connections' lines";

    // Nor in what the commands that show the project data print.
    const std::string project = QuickProject(Caption());
    for (const std::string& command :
         {"list --home '" + Home() + "'", "show-project '" + project + "'",
          "show-links '" + std::filesystem::path(project).replace_extension(".dat").string() + "'",
          "show-links --json '" + std::filesystem::path(project).replace_extension(".dat").string() + "'"}) {
        ASSERT_EQ(Run(command), 0) << command << Err;
        EXPECT_THAT(Out + Err, Not(HasSubstr("s3cret"))) << command;
        EXPECT_THAT(Out, HasSubstr("alice:***@")) << command;
    }
    // The stored data keep it: the next run needs it.
    ASSERT_EQ(Run("get -q -o '" + FTemp.Path() + "log' --home '" + Home() + "' " + SecretURL()), 0) << Err;
    EXPECT_THAT(ReadWholeFile(FTemp.Path() + "log"), Not(HasSubstr("s3cret")));
    EXPECT_EQ(Out, project + "\n") << "the project of the address, found with its password";
}

TEST_F(OutputAndSecrets, FilesWithPasswordsAreTheOwnersAloneAlsoAfterARewrite) {
    ASSERT_EQ(Run(Get("-q --user ann --password pw --proxy-password pp --timeout 9", Target())), 0) << Err;
    const std::string project = QuickProject(Caption());
    const std::string files[] = {project, std::filesystem::path(project).replace_extension(".dat").string(),
                                 Home() + "/passwords.lst", Home() + "/HttpVorlin.ini"};
    for (const std::string& file : files) EXPECT_EQ(ModeOf(file), 0600u) << file;
    // Opened up by hand, written again by the next run: private again.
    for (const std::string& file : files) ::chmod(file.c_str(), 0644);
    ASSERT_EQ(Run("run -q --timeout 8 --home '" + Home() + "' '" + project + "'"), 0) << Err;
    for (const std::string& file : files) EXPECT_EQ(ModeOf(file), 0600u) << file;
}

TEST_F(OutputAndSecrets, TheLogGoesIntoTheFileOfDashO) {
    const std::string log = FTemp.Path() + "run.log";
    ASSERT_EQ(Run(Get("-o '" + log + "'", Target())), 0) << Err;
    EXPECT_EQ(Out, QuickProject(Caption()) + "\n") << "only the project's path";
    EXPECT_EQ(Err, "");
    const std::string text = ReadWholeFile(log);
    EXPECT_THAT(text, HasSubstr("Project /Quick Projects/" + Caption()));
    EXPECT_THAT(text, HasSubstr("404 Not Found ")) << "the errors too";
    EXPECT_THAT(text, HasSubstr("\nDone: 3 new, 0 updated, 0 unchanged, 1 filtered out, 1 failed; 78 B in "));
    EXPECT_THAT(text, Not(HasSubstr("\x1b")));
    EXPECT_EQ(Run(Get("-o '" + FTemp.Path() + "no/such/dir/log'", Target())), 1);
    EXPECT_THAT(Err, HasSubstr("can't write the log file"));
}

TEST_F(OutputAndSecrets, InternalWarningsOnlyWhenAskedForAndInWords) {
    ASSERT_EQ(Run(Get("", Target())), 0) << Err;
    EXPECT_THAT(Out + Err, Not(HasSubstr("Redirect: ")));
    EXPECT_THAT(Out + Err, Not(HasSubstr("subfolders")));
    ASSERT_EQ(Run(Get("-q --debug --new", Target() + "2")), 0) << Err;
    EXPECT_THAT(Err, HasSubstr("Redirect: " + site.Url("/old.html") + "->" + site.Url("/new.html")));
    ASSERT_EQ(Run(Get("-q", Target() + "3", "/tree/")), 0) << Err;
    EXPECT_THAT(Out + Err, Not(HasSubstr("subfolders")));
    ASSERT_EQ(Run(Get("-q --debug --new", Target() + "4", "/tree/")), 0) << Err;
    EXPECT_THAT(Err, HasSubstr("Warning: A File may not have subfolders #1: " + site.Url("/tree/d/y/z") +
                               " lies below " + site.Url("/tree/d") + ", which is a file"));
}

TEST(Program, TellsItsVersionAndHasAManualPageMadeFromItsHelp) {
    TCliTempDir dir;
    auto run = [&](const std::string& arguments, std::string& out) {
        // Of a pipeline, the last command writes the file.
        int raw = std::system(("exec </dev/null; '" + std::string(VORLIN_PROGRAM) + "' " + arguments + " >'" +
                               dir.Path() + "out' 2>&1").c_str());
        out = ReadWholeFile(dir.Path() + "out");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    std::string out;
    ASSERT_EQ(run("--version", out), 0);
    EXPECT_EQ(out, std::string("vorlin (HTTP Vorlin) ") + VORLIN_EXPECTED_VERSION + "\n");
    ASSERT_EQ(run("version", out), 0);
    EXPECT_EQ(out, std::string("vorlin (HTTP Vorlin) ") + VORLIN_EXPECTED_VERSION + "\n");

    // The page the build wrote is the one the program makes.
    std::string page;
    ASSERT_EQ(run("help --man", page), 0);
    EXPECT_EQ(ReadWholeFile(VORLIN_MAN_PAGE), page);
    std::string help;
    ASSERT_EQ(run("get --help", help), 0);
    // Every option of the help is on the page.
    for (size_t at = help.find(" --"); at != std::string::npos; at = help.find(" --", at + 1)) {
        const std::string option = help.substr(at + 1, help.find_first_of(" [=\n", at + 1) - at - 1);
        std::string escaped;
        for (char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_THAT(page, HasSubstr(escaped)) << option;
    }
    // groff reads it without a warning.
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
    std::string warnings;
    ASSERT_EQ(run("help --man | groff -man -Tutf8 -ww -z", warnings), 0);
    EXPECT_EQ(warnings, "");
    ASSERT_EQ(run("help --man | groff -man -Tutf8 -P-cbou", out), 0);
    EXPECT_THAT(out, HasSubstr("vorlin get [options] URL [DIR]"));
    EXPECT_THAT(out, HasSubstr("HTTPVORLIN_HOME"));
}

} // namespace
