/*
 * Tests replace_file and make_private_folder in a real temporary folder, checking both the error
 * text each call returns and what it leaves on disk. The replace_file test is a table of cases.
 * Each case lays out a fresh numbered folder, names the path to write, and gives the expected
 * error text. Its check then looks at bytes, inode, owner, mode and the folder's listing, so a
 * leftover temporary file shows up as an extra name. Cases for root or nobody run only when the
 * test runs as root; the nobody cases write from a forked child that has dropped to that user.
 */
#include "service/system.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>

#include "testing/service_fixture.h"
#include "testing/temp_dir.h"

namespace bw::testing {
namespace {

namespace fs = std::filesystem;

// The error text of a call, empty when it succeeded.
std::string error_of(const Status& s) { return s ? std::string() : s.error_text(); }

// Used as both the uid and the gid, for the dropped child and for chowned files.
constexpr uid_t kNobody = 65534;
const std::string kOld = "old bytes\r\n";
// Differs from kOld in both content and length, so a partial or missed write shows up in the
// comparisons.
const std::string kNew = "Invoice #,Date\r\nA,2024-01-01\r\n";

struct stat lstat_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// The chmod sets the exact mode, since the umask set in SetUp would otherwise shape it.
fs::path with_old(const fs::path& path, mode_t mode = 0644) {
  std::ofstream(path) << kOld;
  ::chmod(path.c_str(), mode);
  return path;
}

// The error text of `fn` ("" for success), run in a child process as the
// user nobody so that the kernel's permission checks apply.
std::string as_nobody(const std::function<std::string()>& fn) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    // Groups and gid are dropped before the uid, because once the uid is nobody the process can no
    // longer change them.
    bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 &&
                   ::setuid(kNobody) == 0;
    std::string text = dropped ? fn() : "could not become nobody";
    (void)!::write(pipe_fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[256];
  // Reading stops at end of file, which comes only once the child exits, because the parent has
  // already closed its own write end.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipe_fds[0]);
  ::waitpid(child, nullptr, 0);
  return text;
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("bw-system");
    ::chmod(dir_.c_str(), 0755);  // nobody may pass through
    // With umask 022 a new file made with 0666 gets 0666 & ~022 = 0644, the mode the first case
    // checks.
    saved_umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(saved_umask_);
    fs::remove_all(dir_);
  }

  fs::path dir_;
  mode_t saved_umask_ = 0;
  // A FIFO's reading end, opened by one case's arrange and closed by its check.
  int reader_ = -1;
};

enum class Who { kSelf, kRoot, kNobody };

struct Case {
  const char* name;
  Who who;
  // Lays out the folder and answers the path to write; empty to skip.
  std::function<fs::path(const fs::path& folder)> arrange;
  std::string error;  // empty: the write succeeds
  std::function<void(const fs::path& folder, const fs::path& path)> check;
};

TEST_F(ReplaceFileTest, WritesWhatADirectWriteWouldAndNoMore) {
  auto bytes = [](const fs::path& p) { return read_file(p); };
  auto only = [](const fs::path& folder, std::set<std::string> names) {
    EXPECT_EQ(listing(folder), names);
  };
  ino_t inode = 0;
  // Records the inode so that a check can tell a write in place (same inode) from a renamed new
  // file.
  auto keep_inode = [&](const fs::path& p) { inode = lstat_of(p).st_ino; return p; };
  const Case cases[] = {
      {"a new file gets the usual mode", Who::kSelf, [](auto f) { return f / "out.csv"; }, "",
       [&](auto f, auto p) {
         EXPECT_EQ(bytes(p), kNew);
         EXPECT_EQ(lstat_of(p).st_mode & 07777, 0644u);
         only(f, {"out.csv"});
       }},
      {"a name of 250 bytes is replaced whole", Who::kSelf,
       [](auto f) { return with_old(f / (std::string(246, 'n') + ".csv")); }, "",
       [&](auto f, auto p) {
         // The name is 246 bytes plus ".csv", 250 in all; a single listed name shows that the
         // temporary file was renamed onto it and not left behind.
         EXPECT_EQ(bytes(p), kNew);
         only(f, {p.filename()});
       }},
      {"another owner's file keeps its owner, group and mode", Who::kRoot,
       [](auto f) {
         // Run as root, so the temporary file starts out as root's; open_temporary must chown it
         // to nobody and set 0640 before the rename.
         auto p = with_old(f / "out.csv", 0640);
         EXPECT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
         return p;
       },
       "",
       [&](auto f, auto p) {
         struct stat st = lstat_of(p);
         EXPECT_EQ(st.st_uid, kNobody);
         EXPECT_EQ(st.st_gid, kNobody);
         EXPECT_EQ(st.st_mode & 07777, 0640u);
         EXPECT_EQ(bytes(p), kNew);
         only(f, {"out.csv"});
       }},
      {"a read-only file is written where a direct write may (root)", Who::kRoot,
       [](auto f) { return with_old(f / "out.csv", 0444); }, "",
       [&](auto, auto p) {
         // Root passes the access check despite 0444, and the new file is given 0444 before it
         // replaces the old one.
         EXPECT_EQ(bytes(p), kNew);
         EXPECT_EQ(lstat_of(p).st_mode & 07777, 0444u);
       }},
      {"a read-only file is refused", Who::kNobody,
       [](auto f) {
         ::chmod(f.c_str(), 0777);
         // Anyone may write in the folder, so the refusal can only come from the file's own 0444
         // mode, through the kernel's access check.
         auto p = with_old(f / "out.csv", 0444);
         EXPECT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
         return p;
       },
       "Permission denied",
       [&](auto f, auto p) {
         // Neither the content nor the listing changes, because the refusal comes before any
         // temporary file is made.
         EXPECT_EQ(bytes(p), kOld);
         only(f, {"out.csv"});
       }},
      {"a writable file in a folder closed to new files", Who::kNobody,
       [&](auto f) {
         // The folder is root's and 0755, so nobody cannot create a temporary file in it; the
         // write falls back to in place and keeps the inode.
         auto p = with_old(f / "out.csv");
         EXPECT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
         return keep_inode(p);
       },
       "",
       [&](auto f, auto p) {
         EXPECT_EQ(bytes(p), kNew);
         EXPECT_EQ(lstat_of(p).st_ino, inode);
         only(f, {"out.csv"});
       }},
      {"someone else's writable file in a sticky folder", Who::kNobody,
       [&](auto f) {
         ::chmod(f.c_str(), 01777);
         // In the sticky folder nobody can create a temporary file but cannot give it root's
         // owner, so the fallback writes in place and the uid stays 0.
         return keep_inode(with_old(f / "out.csv", 0666));
       },
       "",
       [&](auto f, auto p) {
         EXPECT_EQ(bytes(p), kNew);
         EXPECT_EQ(lstat_of(p).st_ino, inode);
         EXPECT_EQ(lstat_of(p).st_uid, 0u);
         only(f, {"out.csv"});
       }},
      {"every name of a hard-linked file sees the new bytes", Who::kSelf,
       [](auto f) {
         auto p = with_old(f / "out.csv");
         // A second name makes st_nlink 2, which rules out replacement; the write goes in place,
         // so both names see it.
         fs::create_hard_link(p, f / "other.csv");
         return p;
       },
       "",
       [&](auto f, auto p) {
         EXPECT_EQ(bytes(f / "other.csv"), kNew);
         EXPECT_EQ(lstat_of(p).st_nlink, 2u);
       }},
      {"a dangling link makes its target", Who::kSelf,
       [](auto f) {
         // A relative link to a file that does not exist yet: the new file appears under the
         // target's name, and the link stays.
         fs::create_symlink("made.csv", f / "out.csv");
         return f / "out.csv";
       },
       "",
       [&](auto f, auto p) {
         EXPECT_TRUE(fs::is_symlink(p));
         EXPECT_EQ(bytes(f / "made.csv"), kNew);
         only(f, {"made.csv", "out.csv"});
       }},
      {"a chain of links reaches the file at its end", Who::kSelf,
       [](auto f) {
         fs::create_directory(f / "sub");
         with_old(f / "sub" / "real.csv");
         fs::create_symlink("../sub/real.csv", f / "sub" / "mid.csv");
         // An absolute link to a relative one: the second hop is resolved against sub, which
         // reaches sub/real.csv.
         fs::create_symlink(f / "sub" / "mid.csv", f / "out.csv");
         return f / "out.csv";
       },
       "",
       [&](auto f, auto p) {
         EXPECT_TRUE(fs::is_symlink(p));
         EXPECT_TRUE(fs::is_symlink(f / "sub" / "mid.csv"));
         EXPECT_EQ(bytes(f / "sub" / "real.csv"), kNew);
         only(f / "sub", {"mid.csv", "real.csv"});
       }},
      {"extended attributes stay", Who::kSelf,
       [&](auto f) {
         auto p = with_old(f / "out.csv");
         // Filesystems without user attributes refuse setxattr; the case is then skipped by
         // returning an empty path.
         bool set = ::setxattr(p.c_str(), "user.note", "x", 1, 0) == 0;
         return set ? keep_inode(p) : fs::path();
       },
       "",
       [&](auto, auto p) {
         EXPECT_EQ(bytes(p), kNew);
         EXPECT_EQ(lstat_of(p).st_ino, inode);
         EXPECT_EQ(::getxattr(p.c_str(), "user.note", nullptr, 0), 1);
       }},
      {"a FIFO with a reader gets the bytes", Who::kSelf,
       [&](auto f) {
         EXPECT_EQ(::mkfifo((f / "out.csv").c_str(), 0644), 0);
         // The reading end is opened without blocking so it can exist before any writer; with it
         // open, the writer's non-blocking open succeeds.
         reader_ = ::open((f / "out.csv").c_str(), O_RDONLY | O_NONBLOCK);
         return f / "out.csv";
       },
       "",
       [&](auto, auto p) {
         // One byte more than expected is asked for, so any extra bytes would show in the
         // comparison.
         std::string got(kNew.size() + 1, '\0');
         got.resize(std::max<ssize_t>(0, ::read(reader_, got.data(), got.size())));
         ::close(reader_);
         EXPECT_EQ(got, kNew);
         EXPECT_TRUE(S_ISFIFO(lstat_of(p).st_mode));
       }},
      {"a FIFO without a reader is refused, not waited for", Who::kSelf,
       [](auto f) {
         // With no reader, the non-blocking open fails at once with ENXIO, and the FIFO stays as
         // it was.
         EXPECT_EQ(::mkfifo((f / "out.csv").c_str(), 0644), 0);
         return f / "out.csv";
       },
       "No such device or address",
       [&](auto, auto p) { EXPECT_TRUE(S_ISFIFO(lstat_of(p).st_mode)); }},
      {"a folder is refused", Who::kSelf,
       [](auto f) {
         // A folder is not a regular file, so the in-place open is tried and fails with EISDIR;
         // the folder stays empty.
         fs::create_directory(f / "out.csv");
         return f / "out.csv";
       },
       "Is a directory", [&](auto, auto p) { EXPECT_TRUE(fs::is_empty(p)); }},
  };
  bool root = ::geteuid() == 0;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.who != Who::kSelf && !root) continue;  // needs root to arrange or to drop to nobody
    // Each case gets its own folder, so a listing sees only that case's names.
    fs::path folder = dir_ / std::to_string(++n);
    fs::create_directory(folder);
    fs::path path = c.arrange(folder);
    if (path.empty()) continue;
    auto write = [&] { return error_of(replace_file(path, kNew)); };
    // The nobody write runs in a child because dropping the uid cannot be undone within this
    // process.
    EXPECT_EQ(c.who == Who::kNobody ? as_nobody(write) : write(), c.error);
    c.check(folder, path);
  }
}

class PrivateFolderTest : public ReplaceFileTest {};

TEST_F(PrivateFolderTest, ANewFolderIsTheOwnersAloneAnExistingOneKeepsItsMode) {
  // Under umask 022 the 0700 passed to mkdir is kept as it is.
  ASSERT_TRUE(make_private_folder(dir_ / "new").ok());
  EXPECT_EQ(lstat_of(dir_ / "new").st_mode & 07777, 0700u);
  fs::create_directory(dir_ / "old");
  ::chmod((dir_ / "old").c_str(), 0751);
  // An existing folder is accepted and keeps its 0751.
  ASSERT_TRUE(make_private_folder(dir_ / "old").ok());
  EXPECT_EQ(lstat_of(dir_ / "old").st_mode & 07777, 0751u);
}

TEST_F(PrivateFolderTest, WhatIsInTheWayIsTheSystemsError) {
  std::ofstream(dir_ / "file") << "x";
  struct Case {
    fs::path path;
    const char* error;
  } cases[] = {
      {dir_ / "file", "File exists"},
      {dir_ / "file" / "sub", "Not a directory"},
      {dir_ / "missing" / "sub", "No such file or directory"},
  };
  for (const Case& c : cases) {
    // A regular file in the way gets EEXIST from mkdir and then fails the is_directory check; a
    // file as the parent gives ENOTDIR; a missing parent gives ENOENT.
    EXPECT_EQ(error_of(make_private_folder(c.path)), c.error) << c.path;
  }
}

}  // namespace
}  // namespace bw::testing
