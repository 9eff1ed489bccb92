// SPDX-License-Identifier: MIT
// Where a button's procedure name leads: a folder tree made for each run, with
// files inside and outside the panel's folder and links between them.
#include "ProcedurePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

using scrpanel::tools::ProcedurePath;
using scrpanel::tools::resolveProcedure;

// Each test gets its own tree, built in SetUp and removed in TearDown, so a test may change the
// current folder or open files without disturbing another's files.
class ProcedureFolder : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/scrpanel-procedure-XXXXXX";
    char* made = ::mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    // Expected paths are compared as plain strings with resolved ones, so the root must hold no
    // link itself, as it would where /tmp is one. realpath allocates the result, hence the free
    // below.
    char* real = ::realpath(made, nullptr);
    root_ = real;
    std::free(real);
    panels_ = root_ + "/panels";
    ::mkdir(panels_.c_str(), 0700);
    ::mkdir((panels_ + "/sub").c_str(), 0700);
    ::mkdir((panels_ + "/folder.rexx").c_str(), 0700);
    write(panels_ + "/form.SCR");
    write(panels_ + "/here.rexx");
    write(panels_ + "/sub/deeper.rexx");
    // Shares its stem with the folder sub, so the name "sub" fits a folder as it stands and a file
    // once .rexx is added.
    write(panels_ + "/sub.rexx");
    write(panels_ + "/bare");
    write(root_ + "/outside.rexx");
    // A link's target is read from the folder that holds the link, so "here.rexx" means
    // panels/here.rexx and ".." means the root.
    ASSERT_EQ(::symlink("here.rexx", (panels_ + "/link_in.rexx").c_str()), 0);
    ASSERT_EQ(::symlink("../outside.rexx", (panels_ + "/link_out.rexx").c_str()), 0);
    ASSERT_EQ(::symlink("..", (panels_ + "/up").c_str()), 0);
    ASSERT_EQ(::symlink("missing.rexx", (panels_ + "/dangling.rexx").c_str()), 0);
  }
  void TearDown() override {
    std::error_code ignored;
    // remove_all deletes links without following them, so "up", which points back at the root,
    // causes no loop.
    std::filesystem::remove_all(root_, ignored);
  }
  static void write(const std::string& file) { std::ofstream(file) << "return 1\n"; }

  std::string root_, panels_;
};

TEST_F(ProcedureFolder, NamesResolveOnlyInsideThePanelsFolder) {
  struct Row {
    const char* name;
    std::string path;    // "" when not checked
    std::string problem; // a prefix of the reason; "" when the file may run
    bool leaves;
  };
  // A bare name may gain .rexx: "here" gives here.rexx, while "bare" stays as it is because that
  // file exists. "missing" fits neither way and is reported without the extension.
  const Row rows[] = {
      {"here.rexx", "/panels/here.rexx", "", false},
      {"here", "/panels/here.rexx", "", false},
      {"bare", "/panels/bare", "", false},
      {"sub/deeper.rexx", "/panels/sub/deeper.rexx", "", false},
      {"./sub/deeper", "/panels/sub/deeper.rexx", "", false},
      {"link_in.rexx", "/panels/here.rexx", "", false},
      {"", "", "is empty", false},
      {"/etc/passwd", "", "is an absolute path", true},
      {"../outside.rexx", "", "goes up with '..'", true},
      {"sub/../here.rexx", "", "goes up with '..'", true},
      {"link_out.rexx", "/outside.rexx", "leads out of the panel's folder to ", true},
      {"up/outside.rexx", "/outside.rexx", "leads out of the panel's folder to ", true},
      {"dangling.rexx", "", "is a symbolic link to nothing", false},
      {"form.SCR", "/panels/form.SCR", "is the panel file itself", false},
      {"folder", "/panels/folder.rexx", "is not a regular file", false},
      {"sub", "/panels/sub.rexx", "", false}, // the folder sub does not hide it
      {"missing", "/panels/missing", "is not in the panel's folder", false},
  };
  // The second spelling reaches the same panel through sub/.., so form.SCR must be refused even
  // where the two paths differ as text.
  for (const std::string& panel : {panels_ + "/form.SCR", root_ + "/panels/sub/../form.SCR"}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " from " + panel);
      const ProcedurePath found = resolveProcedure(row.name, panel);
      if (!row.path.empty()) {
        EXPECT_EQ(found.path, root_ + row.path);
      }
      // With an empty expected reason this compares two empty strings and passes whatever was
      // found; the next check catches an unexpected problem.
      EXPECT_EQ(found.problem.substr(0, row.problem.size()), row.problem);
      EXPECT_EQ(found.problem.empty(), row.problem.empty()) << found.problem;
      EXPECT_EQ(found.leavesFolder, row.leaves);
    }
  }
}

// A panel read from standard input has no name of its own there: the file
// it was read from is told by what is open, and is refused all the same.
TEST_F(ProcedureFolder, ThePanelReadFromADescriptorIsRefusedByWhatIsOpen) {
  const int panel = ::open((panels_ + "/form.SCR").c_str(), O_RDONLY);
  ASSERT_GE(panel, 0);
  // No file has this name; its folder part still says where procedures are looked for.
  const std::string standardInput = panels_ + "/(standard input)";
  const ProcedurePath itself =
      resolveProcedure("form.SCR", standardInput, scrpanel::tools::identityOf(panel));
  const ProcedurePath another =
      resolveProcedure("here", standardInput, scrpanel::tools::identityOf(panel));
  ::close(panel);
  EXPECT_EQ(itself.problem, "is the panel file itself");
  EXPECT_EQ(another.problem, "");
  // What a pipe brings is no file to refuse.
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  EXPECT_FALSE(scrpanel::tools::identityOf(pipe[0]).known);
  ::close(pipe[0]);
  ::close(pipe[1]);
}

TEST_F(ProcedureFolder, ARelativePanelNameIsFoundFromTheCurrentFolder) {
  char* before = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(panels_.c_str()), 0);
  const ProcedurePath beside = resolveProcedure("here", "form.SCR");
  // sub/x.SCR does not exist: the folder part alone leads "deeper" to sub/deeper.rexx.
  const ProcedurePath below = resolveProcedure("deeper", "sub/x.SCR");
  // The current folder belongs to the whole process, so it is put back before the checks on the
  // results.
  ASSERT_EQ(::chdir(before), 0);
  std::free(before);
  EXPECT_EQ(beside.path, panels_ + "/here.rexx");
  EXPECT_EQ(beside.problem, "");
  EXPECT_EQ(below.path, panels_ + "/sub/deeper.rexx");
  EXPECT_EQ(below.problem, "");
}

} // namespace
