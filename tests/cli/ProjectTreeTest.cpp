// The project tree of a program directory as `vorlin list`, `vorlin run
// NAME` and `vorlin get` see it, and the resume command printed for a shell.
#include "cli/run/ProjectTree.h"
#include "cli/run/ShellWords.h"
#include "project/DownloadProject.h"
#include "tests/cli/CliTestSupport.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>

using namespace vorlin;
using namespace vorlin::cli;
using namespace vorlin::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class ProjectTree : public ::testing::Test {
protected:
    // A project file at the NodePath with this start URL and target.
    std::string Make(const std::string& nodePath, const std::string& url, const std::string& target = "/copy/") {
        const std::string file = Home() + "Projects" + nodePath + ".prj";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        TDownloadProject project;
        project.URL = url;
        project.Destination = target;
        project.SaveToFile(file);
        return file;
    }
    std::string Home() const { return FTemp.Path(); }
    std::string Resolved(const std::string& name) {
        std::string error;
        std::string file = ResolveProject(Home(), name, error);
        EXPECT_FALSE(file.empty()) << error;
        return file;
    }
    std::string Refusal(const std::string& name) {
        std::string error;
        EXPECT_EQ(ResolveProject(Home(), name, error), "");
        return error;
    }
    TCliTempDir FTemp;
};

TEST_F(ProjectTree, ListsTheTopFoldersThenSubfoldersBeforeProjects) {
    Make("/Quick Projects/b.org", "http://b.org/");
    Make("/Quick Projects/a.org", "http://a.org/");
    Make("/Projects/News/Daily", "http://news/");
    Make("/Projects/Single", "http://single/");
    Make("/Templates/Default", "");
    std::vector<std::string> shown;
    for (const TProjectNode& node : ListProjectTree(Home()))
        shown.push_back(node.NodePath + (node.Kind == TNodeKind::nkFolder     ? "/"
                                         : node.Kind == TNodeKind::nkTemplate ? " (template)"
                                                                              : ""));
    EXPECT_THAT(shown, ElementsAre("/Projects/", "/Projects/News/", "/Projects/News/Daily", "/Projects/Single",
                                   "/Quick Projects/", "/Quick Projects/a.org", "/Quick Projects/b.org",
                                   "/Templates/", "/Templates/Default (template)"));
    EXPECT_EQ(NodePathOf(Home(), Home() + "Projects/Projects/News/Daily.prj"), "/Projects/News/Daily");
    EXPECT_EQ(NodePathOf(Home(), "/elsewhere/x.prj"), "");
}

TEST_F(ProjectTree, AProjectIsNamedByItsPathItsCaptionOrItsFile) {
    const std::string daily = Make("/Projects/News/Daily", "http://news/");
    const std::string quick = Make("/Quick Projects/a.org", "http://a.org/");
    Make("/Projects/a.org", "http://a.org/other/");
    Make("/Templates/Default", "");
    EXPECT_EQ(Resolved("/Projects/News/Daily"), daily);
    EXPECT_EQ(Resolved("Projects/News/Daily/"), daily);
    EXPECT_EQ(Resolved("Daily"), daily) << "a caption one project alone has";
    EXPECT_EQ(Resolved(quick), quick);
    EXPECT_EQ(Resolved("/Quick Projects/a.org"), quick);
    EXPECT_THAT(Refusal("a.org"), HasSubstr("names 2 projects: /Projects/a.org /Quick Projects/a.org"));
    EXPECT_THAT(Refusal("Default"), HasSubstr("is a template"));
    EXPECT_THAT(Refusal("Weekly"), HasSubstr("vorlin list"));
    EXPECT_THAT(Refusal("/Projects/../Projects/News/Daily"), HasSubstr("is no project name"));
    EXPECT_THAT(Refusal(Home() + "gone.prj"), HasSubstr("no project file"));
}

TEST_F(ProjectTree, TheProjectOfAnAddressIsFoundAsItWasTyped) {
    const std::string site = Make("/Projects/Site", "http://Example.ORG:80/docs/", "/copy/");
    const std::string bare = Make("/Quick Projects/bare", "www.bare.org");
    Make("/Templates/Default", "http://example.org/docs/");
    EXPECT_EQ(FindProjectForURL(Home(), "http://example.org/docs/", ""), site);
    EXPECT_EQ(FindProjectForURL(Home(), "example.org/docs/", "/copy"), site);
    EXPECT_EQ(FindProjectForURL(Home(), "example.org/docs/", "/another/"), "") << "another target: another copy";
    EXPECT_EQ(FindProjectForURL(Home(), "example.org/Docs/", ""), "") << "paths keep their case";
    EXPECT_EQ(FindProjectForURL(Home(), "http://www.bare.org/", ""), bare);
    EXPECT_EQ(StartURLKey("HTTP://alice:PW@Host"), "http://alice:PW@host/");
    EXPECT_EQ(ShownStartURL("alice:pw@host/docs/"), "http://alice:***@host/docs/") << "typed without a scheme";
}

// What the shell makes of a quoted command: the words, one a line.
std::string ShellWords(const std::string& command) {
    FILE* shell = ::popen(("printf '%s\\n' " + command).c_str(), "r");
    std::string words;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) words.append(buffer, n);
    ::pclose(shell);
    return words;
}

TEST(ShellWords, TheShellReadsTheWordsBackUnchanged) {
    const std::vector<std::string> words = {"/opt/vorlin", "run", "/home/u/Projects/Quick Projects/a.org.prj",
                                            "it's $HOME `x` \"q\" *", "~user", ""};
    const std::string command = ShellCommand(words);
    EXPECT_EQ(ShellQuoted("/usr/bin/vorlin"), "/usr/bin/vorlin") << "plain words stay plain";
    EXPECT_EQ(ShellWords(command), "/opt/vorlin\nrun\n/home/u/Projects/Quick Projects/a.org.prj\n"
                                   "it's $HOME `x` \"q\" *\n~user\n\n");
}

} // namespace
