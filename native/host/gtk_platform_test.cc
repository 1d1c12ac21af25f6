#include "host/gtk_platform.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

TEST(SaveDialogPath, AddsTheExtensionOnlyToANameWithout) {
  const std::pair<const char*, const char*> cases[] = {
      {"/tmp/report", "/tmp/report.csv"},
      {"/tmp/report.csv", "/tmp/report.csv"},
      {"/tmp/report.txt", "/tmp/report.txt"},
      {"/tmp/dir.d/report", "/tmp/dir.d/report.csv"},
      {"/tmp/invoices_2024-03-01.csv", "/tmp/invoices_2024-03-01.csv"},
  };
  for (auto [chosen, written] : cases) EXPECT_EQ(with_default_extension(chosen, "csv"), written);
}

}  // namespace
}  // namespace bw
