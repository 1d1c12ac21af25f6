#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "service/system.h"

// Linux 6.1's synchronous collapse, not yet named by every libc's headers.
#if defined(__linux__) && !defined(MADV_COLLAPSE)
#define MADV_COLLAPSE 25
#endif

namespace bw {
namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows before it gives up.
constexpr int kMaxLinks = 40;

Error system_error() { return Error{std::strerror(errno)}; }

// Closes its descriptor when it goes out of scope.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now; false (errno set) when the close reported a write error.
  bool close() { return ::close(std::exchange(fd, -1)) == 0; }
};

// The path that a direct write reaches through `path`'s chain of links,
// which may not exist yet. A chain too long is left for the open to
// report.
fs::path follow_links(fs::path path) {
  std::error_code ec;
  for (int i = 0; i < kMaxLinks && fs::is_symlink(path, ec); ++i) {
    fs::path next = fs::read_symlink(path, ec);
    if (ec) break;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

// Writes all of `bytes` to `fd`, retrying short writes, and flushes them
// to the disk where the file is one that can be flushed.
bool write_synced(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return ::fsync(fd) == 0 || errno == EINVAL;
}

// The direct write: create or truncate, then write. Not blocking in the
// open, so that a FIFO without a reader fails instead of waiting forever.
Status write_in_place(const fs::path& target, std::string_view bytes) {
  Fd file{::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666)};
  if (file.fd < 0) return system_error();
  int flags = ::fcntl(file.fd, F_GETFL);
  if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return system_error();
  if (!write_synced(file.fd, bytes) || !file.close()) return system_error();
  return {};
}

// A file that a new one of the same owner, group and mode can stand in
// for: a regular file of one name and no extended attributes (ACLs,
// labels) that a new file would lose.
bool replaceable(const fs::path& target, const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 &&
         ::listxattr(target.c_str(), nullptr, 0) <= 0;
}

// Makes a new file in `folder`, created as a direct write would create
// the target (0666 less the umask), or given the existing target's owner,
// group and mode. -1 when it cannot be made so.
int open_temporary(int folder, const struct stat* existing, std::string& name) {
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    name = ".export-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return -1;
  }
  if (fd < 0 || existing == nullptr) return fd;
  struct stat made {};
  bool same = ::fstat(fd, &made) == 0 &&
              ((made.st_uid == existing->st_uid && made.st_gid == existing->st_gid) ||
               ::fchown(fd, existing->st_uid, existing->st_gid) == 0) &&
              ::fchmod(fd, existing->st_mode & 07777) == 0;
  if (same) return fd;
  ::close(fd);
  ::unlinkat(folder, name.c_str(), 0);
  return -1;
}

}  // namespace

Status replace_file(const fs::path& path, std::string_view bytes) {
  // The kernel's own check, with the same links and rules as a direct write.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    return system_error();
  }
  fs::path target = follow_links(path);
  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !replaceable(target, st)) return write_in_place(target, bytes);
  fs::path parent = target.parent_path().empty() ? "." : target.parent_path();
  Fd folder{::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  std::string temp;
  Fd file{folder.fd < 0 ? -1 : open_temporary(folder.fd, exists ? &st : nullptr, temp)};
  if (file.fd < 0) return write_in_place(target, bytes);
  std::string name = target.filename().string();
  bool done = write_synced(file.fd, bytes) && file.close() &&
              ::renameat(folder.fd, temp.c_str(), folder.fd, name.c_str()) == 0;
  if (!done) {
    Error error = system_error();
    ::unlinkat(folder.fd, temp.c_str(), 0);
    return error;
  }
  // The new name reaches the disk only with its folder.
  if (::fsync(folder.fd) != 0 && errno != EINVAL) return system_error();
  return {};
}

Status make_private_folder(const fs::path& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return {};
  if (errno != EEXIST) return system_error();
  std::error_code ec;
  if (fs::is_directory(path, ec)) return {};
  errno = EEXIST;
  return system_error();
}

void hint_huge_pages([[maybe_unused]] void* begin, [[maybe_unused]] size_t length) {
#ifdef MADV_HUGEPAGE
  (void)::madvise(begin, length, MADV_HUGEPAGE);
#endif
}

void collapse_huge_pages([[maybe_unused]] void* begin, [[maybe_unused]] size_t length) {
#ifdef MADV_COLLAPSE
  (void)::madvise(begin, length, MADV_COLLAPSE);
#endif
}

}  // namespace bw
