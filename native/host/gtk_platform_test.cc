/*
 * Checks the pure parts of the GTK host: how a chosen save path gains the default extension, which
 * folder the reveal fallback would open for a path, and which inputs reveal_in_file_manager
 * refuses before any file manager is asked. The fallback cases run against a scratch folder that
 * is built for each test and removed after it.
 */
#include "host/gtk_platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_dir.h"

namespace bw {
namespace {

namespace fs = std::filesystem;

TEST(SaveDialogPath, AddsTheExtensionOnlyToANameWithout) {
  // "dir.d" shows that only the file name is checked for a dot, so the folder's dot does not
  // count; "report.txt" shows that any extension is kept, not only the default one.
  const std::pair<const char*, const char*> cases[] = {
      {"/tmp/report", "/tmp/report.csv"},
      {"/tmp/report.csv", "/tmp/report.csv"},
      {"/tmp/report.txt", "/tmp/report.txt"},
      {"/tmp/dir.d/report", "/tmp/dir.d/report.csv"},
      {"/tmp/invoices_2024-03-01.csv", "/tmp/invoices_2024-03-01.csv"},
  };
  for (auto [chosen, written] : cases) EXPECT_EQ(with_default_extension(chosen, "csv"), written);
}

// A scratch folder holding a folder, a file, a script and links to each.
class RevealFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = bw::testing::make_temp_dir("bw-reveal");
    fs::create_directory(dir_ / "folder");
    std::ofstream(dir_ / "notes.txt") << "text";
    std::ofstream(dir_ / "run.sh") << "#!/bin/sh\n";
    // owner_all makes the script executable, so the cases show that an executable file is refused
    // just as a plain one is.
    fs::permissions(dir_ / "run.sh", fs::perms::owner_all);
    fs::create_symlink(dir_ / "notes.txt", dir_ / "link-to-file");
    fs::create_symlink(dir_ / "folder", dir_ / "link-to-folder");
    // The link points at a name that is never created, so it dangles; it must be refused like a
    // missing folder.
    fs::create_symlink(dir_ / "missing", dir_ / "dangling");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string at(const char* relative) const { return (dir_ / relative).string(); }
  std::string uri_of(const char* relative) const { return "file://" + at(relative); }

  fs::path dir_;
};

TEST_F(RevealFallback, OpensOnlyAnExistingFolder) {
  struct Case {
    const char* path;
    const char* opened;  // nullptr: refused
  };
  const Case cases[] = {
      {"folder/inside.csv", "folder"},       // a file that need not exist yet
      {"folder", ""},                        // a folder: its own parent
      {"link-to-folder/x", "link-to-folder"},
      {"notes.txt/x", nullptr},              // a regular file as the folder
      {"run.sh/x", nullptr},                 // a script as the folder
      {"link-to-file/x", nullptr},
      {"dangling/x", nullptr},
      {"missing/x", nullptr},
      {"missing/deeper/x", nullptr},
  };
  for (const Case& c : cases) {
    Result<std::string> folder = fallback_folder(at(c.path));
    if (c.opened == nullptr) {
      // The refusal names the parent of the path, the folder that would have been opened; for
      // "notes.txt/x" that is the file "<dir>/notes.txt".
      std::string parent = fs::path(at(c.path)).parent_path().string();
      ASSERT_FALSE(folder) << c.path;
      EXPECT_EQ(folder.error_text(), "Not allowed to open path " + parent + ": not an existing folder")
          << c.path;
    } else {
      // An empty `opened` stands for the scratch folder itself: "folder" is a folder, so its
      // parent, dir_, is what opens.
      std::string expected = *c.opened ? uri_of(c.opened) : "file://" + dir_.string();
      ASSERT_TRUE(folder) << c.path;
      EXPECT_EQ(*folder, expected) << c.path;
    }
  }
}

TEST(RevealFallbackRoot, TheRootOpensItself) {
  EXPECT_EQ(*fallback_folder("/"), "file:///");
  EXPECT_EQ(*fallback_folder("/etc"), "file:///");
}

TEST(Reveal, RefusesBeforeAnythingIsAsked) {
  EXPECT_EQ(reveal_in_file_manager({}).error_text(), "no path to reveal");
  // The explicit length of 7 keeps the embedded NUL; the const char* constructor would stop at
  // "/tmp".
  EXPECT_EQ(reveal_in_file_manager({std::string("/tmp\0/x", 7)}).error_text(),
            "the path contains a NUL character");
}

}  // namespace
}  // namespace bw
