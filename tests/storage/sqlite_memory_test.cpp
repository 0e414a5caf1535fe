/*
 * Exercises the allocator SQLite is set up with: SQLite's own requests must reach it, resizing
 * must keep contents, and freed blocks must stay with the freeing thread up to a bound and be
 * handed out again there. The tests that compare kept_bytes() run on a fresh thread, so blocks
 * kept by earlier work do not enter the count. fill() and holds() work as a pair: the same seed
 * must be given to both.
 */
#include "storage/sqlite_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "storage/sqlite.h"

namespace nilora::sql {
namespace {

// A block's bytes, each telling its position and the block's seed.
void fill(void* block, int bytes, unsigned char seed) {
  auto* p = static_cast<unsigned char*>(block);
  // 7 and 256 share no factor, so the pattern repeats only every 256 bytes and contents shifted by
  // a few bytes are noticed.
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(seed + i * 7);
}
bool holds(const void* block, int bytes, unsigned char seed) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (int i = 0; i < bytes; ++i)
    if (p[i] != static_cast<unsigned char>(seed + i * 7)) return false;
  return true;
}

TEST(SqliteMemory, SqliteTakesItsMemoryFromIt) {
  ASSERT_TRUE(Connection::open_memory());  // the library is set up by the first open
  std::thread([] {
    void* block = sqlite3_malloc(100);
    ASSERT_NE(block, nullptr);
    // The request for 100 bytes gets a block of 112, and after the free it is the full 112 that
    // count as kept.
    EXPECT_EQ(memory::capacity(block), 112);
    sqlite3_free(block);
    EXPECT_EQ(memory::kept_bytes(), 112u);
  }).join();
}

TEST(SqliteMemory, BlocksKeepTheirBytesThroughEveryResize) {
  // Small and large blocks, growing and shrinking within and across the
  // largest size that is kept for reuse.
  const int largest = static_cast<int>(memory::kLargestKeptBlock);
  const std::vector<std::pair<int, int>> cases = {
      {1, 15},          {16, 17},          {100, 40},          {largest, largest + 1}, {largest + 1, largest},
      {40, 5000},       {5000, 9000},      {9000, 3000},       {9000, 20},             {largest - 8, largest},
      {300000, 700000}, {700000, 1000},
  };
  unsigned char seed = 1;
  for (auto [from, to] : cases) {
    void* block = memory::allocate(from);
    ASSERT_NE(block, nullptr) << from;
    EXPECT_GE(memory::capacity(block), from);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u) << from;
    fill(block, memory::capacity(block), seed);
    void* moved = memory::resize(block, to);
    ASSERT_NE(moved, nullptr) << from << " -> " << to;
    EXPECT_GE(memory::capacity(moved), to) << from << " -> " << to;
    // Only the shorter length has to survive: 100 -> 40 and 40 -> 5000 both check 40 bytes.
    EXPECT_TRUE(holds(moved, std::min(from, to), seed)) << from << " -> " << to;
    fill(moved, memory::capacity(moved), seed);  // the whole capacity is the caller's
    memory::release(moved);
    ++seed;
  }
}

TEST(SqliteMemory, WhatAThreadKeepsIsBoundedAndServesItsNextRequests) {
  std::thread([] {
    const int largest = static_cast<int>(memory::kLargestKeptBlock);
    std::vector<void*> blocks;
    // Asks for at least twice what a thread may keep, so the releases below must run into the
    // bound.
    for (size_t made = 0; made < 2 * memory::kKeptPerThread; made += memory::kLargestKeptBlock)
      blocks.push_back(memory::allocate(largest));
    for (void* b : blocks) memory::release(b);
    EXPECT_GT(memory::kept_bytes(), memory::kKeptPerThread / 2);
    EXPECT_LE(memory::kept_bytes(), memory::kKeptPerThread);
    // Large blocks go back to the system at once.
    memory::release(memory::allocate(largest + 1));
    EXPECT_LE(memory::kept_bytes(), memory::kKeptPerThread);

    const size_t before = memory::kept_bytes();
    void* again = memory::allocate(largest - 3);
    // The slightly smaller request is met by a kept block of the largest size, so the count drops
    // by that whole size and not by largest - 3.
    EXPECT_EQ(memory::kept_bytes(), before - memory::kLargestKeptBlock);
    memory::release(again);
    EXPECT_EQ(memory::kept_bytes(), before);
  }).join();
}

TEST(SqliteMemory, BlocksMadeOnOneThreadServeAnother) {
  std::vector<void*> blocks;
  std::thread([&] {
    for (int i = 0; i < 64; ++i) {
      blocks.push_back(memory::allocate(24 + i * 8));
      fill(blocks.back(), 24 + i * 8, static_cast<unsigned char>(i));
    }
  }).join();
  // This thread frees blocks it did not make, of 24 to 528 bytes. They become its own kept blocks,
  // so the same 64 sizes asked for again must bring its count to exactly 0.
  std::thread([&] {
    for (int i = 0; i < 64; ++i) {
      EXPECT_TRUE(holds(blocks[i], 24 + i * 8, static_cast<unsigned char>(i))) << i;
      memory::release(blocks[i]);
    }
    std::vector<void*> reused;
    for (int i = 0; i < 64; ++i) reused.push_back(memory::allocate(24 + i * 8));
    EXPECT_EQ(memory::kept_bytes(), 0u);  // every request met by a kept block
    for (void* b : reused) memory::release(b);
  }).join();
}

TEST(SqliteMemory, ConnectionsOnManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      auto c = Connection::open_memory();
      ASSERT_TRUE(c);
      ASSERT_TRUE(c->exec_batch("CREATE TABLE x (a TEXT, b INTEGER)"));
      // hex() of ?1 zero bytes gives twice ?1 characters, and substr cuts that to a text of
      // exactly ?1 characters.
      auto ins = c->prepare("INSERT INTO x VALUES (substr(hex(zeroblob(?1)), 1, ?1), ?2)");
      ASSERT_TRUE(ins);
      for (int i = 0; i < 300; ++i) {
        // Lengths jump about between 1 and 2000, so block sizes vary: t = 2, i = 100 gives 1 +
        // 3702 % 2000 = 1703.
        ASSERT_TRUE(ins->bind_all(1 + (i * 37 + t) % 2000, i));
        ASSERT_TRUE(ins->run());
        ASSERT_TRUE(ins->reset());
      }
      // Works out each row's expected length again from b. A row whose text has another length
      // drops out of the sum, which is 44850 when all 300 rows are intact.
      EXPECT_EQ(c->query_int64("SELECT sum(b) FROM x WHERE length(a) = 1 + (b * 37 + " + std::to_string(t) + ") % 2000")
                    .value_or(std::nullopt),
                std::optional<int64_t>(300 * 299 / 2));
    });
  }
  for (auto& th : threads) th.join();
}

}  // namespace
}  // namespace nilora::sql
