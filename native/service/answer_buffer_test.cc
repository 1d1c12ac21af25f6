/*
 * Checks that reserve_more gives at least the room asked for, keeps the text, and never moves it
 * during an append that fits that room. It also checks the eightfold step for small buffers and
 * the large-block steps.
 */
#include "service/answer_buffer.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

TEST(ReserveMore, GivesTheRoomAskedForAndKeepsTheText) {
  std::string out = "[";
  std::string expected = "[";
  // Through the small steps and into a large block.
  for (size_t step = 0; step < 40; ++step) {
    std::string piece(step * 1000, static_cast<char>('a' + step % 26));
    reserve_more(out, piece.size());
    ASSERT_GE(out.capacity() - out.size(), piece.size()) << step;
    const char* before = out.data();
    out.append(piece);
    expected.append(piece);
    EXPECT_EQ(out.data(), before) << "appending within the room moved the text";
  }
  EXPECT_EQ(out, expected);
}

TEST(ReserveMore, SmallBuffersGrowByEightLargeOnesInOneBigStep) {
  std::string small = "x";
  reserve_more(small, 4096);
  size_t first = small.capacity();
  // Filling the room exactly forces the next 1-byte request to grow the buffer, from `first` to at
  // least eight times that.
  small.append(first - small.size(), 'x');
  reserve_more(small, 1);
  EXPECT_GE(small.capacity(), first * 8);
  EXPECT_LT(small.capacity(), size_t{1} << 20);

  std::string large(size_t{1} << 20, 'y');
  reserve_more(large, 1);
  // 1 MiB needs a large block: want = 64 MiB (already a whole number of 2 MiB pages), of which 64
  // MiB less 64 bytes is reserved, just under 64 MiB.
  EXPECT_GT(large.capacity(), size_t{63} << 20);
  EXPECT_EQ(large, std::string(size_t{1} << 20, 'y'));
  size_t capacity = large.capacity();
  // need is 1 MiB plus about 64 MiB, but twice the capacity, about 128 MiB, is larger, so the new
  // block at least doubles.
  reserve_more(large, capacity);  // beyond the large block: at least doubles
  EXPECT_GE(large.capacity(), 2 * capacity);
  EXPECT_EQ(large.size(), size_t{1} << 20);
}

}  // namespace
}  // namespace bw
