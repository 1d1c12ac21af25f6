#include "service/csv_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/json_writer.h"
#include "base/number_format.h"
#include "service/answer_buffer.h"
#include "service/sql.h"

namespace bw {
namespace {

constexpr const char* kNameSql = "SELECT 'invoices_' || date('now','localtime') || '.csv'";
constexpr const char* kRowsSql =
    "SELECT invoice_number,invoice_date,due_date,status,customer_name,customer_email,"
    "customer_phone,currency,subtotal,discount_value,tax,total,paid_date,notes "
    "FROM invoices ORDER BY id DESC";

constexpr int kCsvColumns = 14;
// Room made before each line; a longer line grows the text by itself.
constexpr size_t kLineHeadroom = 4096;
// Columns 8 to 11 of the row query are numbers; the others are texts.
bool is_number_column(int index) { return index >= 8 && index <= 11; }

void append_number_cell(std::string& out, sqlite3_stmt* stmt, int index) {
  int type = sqlite3_column_type(stmt, index);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return;
  // Plain numbers hold no character that needs quoting.
  append_plain_number(out, sqlite3_column_double(stmt, index));
}

constexpr auto needs_quotes = [](char c) {
  return c == ',' || c == '"' || c == '\r' || c == '\n';
};

std::string proposed_name(sqlite3* connection) {
  if (auto stmt = query_one(connection, kNameSql)) {
    if (auto name = column_text(stmt->get(), 0)) return *name;
  }
  return "invoices.csv";
}

Error system_error() { return Error{std::strerror(errno)}; }

// Writes all of `bytes` to `fd`, retrying short writes.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Opens a fresh file next to `target`, created with the usual 0666 less
// the umask, or with the target's own mode when it exists.
int open_temporary(const std::filesystem::path& target, std::filesystem::path& temp) {
  struct stat existing {};
  bool exists = ::stat(target.c_str(), &existing) == 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = target;
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd >= 0 && exists) ::fchmod(fd, existing.st_mode & 07777);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

void append_csv_line(std::string& out, sqlite3_stmt* stmt) {
  for (int i = 0; i < kCsvColumns; ++i) {
    if (i > 0) out.push_back(',');
    if (is_number_column(i)) {
      append_number_cell(out, stmt, i);
    } else {
      append_csv_cell(out, column_text_view(stmt, i).value_or(std::string_view()));
    }
  }
  out.append("\r\n");
}

void append_csv_cell(std::string& out, std::string_view cell) {
  if (std::none_of(cell.begin(), cell.end(), needs_quotes)) {
    out.append(cell);
    return;
  }
  out.push_back('"');
  for (size_t quote; (quote = cell.find('"')) != std::string_view::npos;) {
    out.append(cell.substr(0, quote + 1)).push_back('"');
    cell.remove_prefix(quote + 1);
  }
  out.append(cell);
  out.push_back('"');
}

std::string csv_escape(std::string_view cell) {
  std::string out;
  append_csv_cell(out, cell);
  return out;
}

Result<CsvExport> build_csv(sqlite3* connection) {
  CsvExport out{proposed_name(connection), std::string(kCsvHeader)};
  auto stmt = Statement::prepare(connection, kRowsSql);
  if (!stmt) return stmt.error();
  while (true) {
    auto row = stmt->step();
    if (!row) return row.error();
    if (!*row) return out;
    reserve_more(out.text, kLineHeadroom);
    append_csv_line(out.text, stmt->get());
  }
}

Status replace_file(const std::filesystem::path& path, std::string_view bytes) {
  // Replace the file a link points to, not the link.
  std::error_code ec;
  std::filesystem::path target = std::filesystem::is_symlink(path, ec)
                                     ? std::filesystem::canonical(path, ec)
                                     : path;
  if (ec) target = path;
  std::filesystem::path temp;
  int fd = open_temporary(target, temp);
  if (fd < 0) return system_error();
  bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    saved = errno;
  }
  if (written && ::rename(temp.c_str(), target.c_str()) == 0) return {};
  if (written) saved = errno;
  ::unlink(temp.c_str());
  errno = saved;
  return system_error();
}

Result<std::string> export_csv(DbState& db, SaveDialog& dialog) {
  auto csv = lock_db(db, [](sqlite3* conn) { return build_csv(conn); });
  if (!csv) return csv.error();
  auto path = dialog.choose({"CSV", "csv", csv->proposed_name});
  if (!path) return std::string(kJsonNull);
  if (Status s = replace_file(*path, csv->text); !s) return s.error();
  return json_string(*path);
}

}  // namespace bw
