#include "storage/sqlite_memory.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace nilora::sql::memory {

namespace {

// Every block starts with its capacity, 8 bytes, so the block SQLite sees
// keeps the 8-byte alignment it needs. Capacities are multiples of 16: a kept
// block serves any request its size class covers.
constexpr size_t kHeader = sizeof(uint64_t);
constexpr size_t kStep = 16;
constexpr size_t kClasses = kLargestKeptBlock / kStep;

constexpr size_t rounded(size_t bytes) { return (bytes + kStep - 1) & ~(kStep - 1); }
constexpr size_t class_of(size_t capacity) { return capacity / kStep - 1; }

uint64_t& header_of(void* block) { return *reinterpret_cast<uint64_t*>(static_cast<char*>(block) - kHeader); }

// The blocks one thread keeps, each list linked through the blocks' first
// bytes. Plain data with a constant start, so the common path reads it with
// no guard of its own; the drain below hands it back when the thread ends.
struct Kept {
  void* lists[kClasses];
  size_t bytes;
  bool drain_set;
  bool ended;  // the thread is ending: blocks go straight back to the system
};
thread_local Kept kept{};

void* fresh(size_t capacity) {
  void* raw = std::malloc(kHeader + capacity);
  if (!raw) return nullptr;
  *static_cast<uint64_t*>(raw) = capacity;
  return static_cast<char*>(raw) + kHeader;
}

void give_back(void* block) { std::free(static_cast<char*>(block) - kHeader); }

struct Drain {
  ~Drain() {
    kept.ended = true;
    for (void*& head : kept.lists) {
      while (head) {
        void* next = *static_cast<void**>(head);
        give_back(head);
        head = next;
      }
    }
    kept.bytes = 0;
  }
};

void keep(void* block, size_t capacity) {
  if (!kept.drain_set) {
    kept.drain_set = true;
    thread_local Drain drain;
    (void)drain;
  }
  void*& head = kept.lists[class_of(capacity)];
  *static_cast<void**>(block) = head;
  head = block;
  kept.bytes += capacity;
}

int round_up(int bytes) { return static_cast<int>(rounded(static_cast<size_t>(bytes))); }
int no_start(void*) { return SQLITE_OK; }
void no_end(void*) {}

}  // namespace

void* allocate(int bytes) {
  if (bytes <= 0) return nullptr;
  const size_t capacity = rounded(static_cast<size_t>(bytes));
  if (capacity <= kLargestKeptBlock) {
    void*& head = kept.lists[class_of(capacity)];
    if (void* block = head) {
      head = *static_cast<void**>(block);
      kept.bytes -= capacity;
      return block;
    }
  }
  return fresh(capacity);
}

void release(void* block) {
  if (!block) return;
  const size_t capacity = header_of(block);
  if (capacity <= kLargestKeptBlock && !kept.ended && kept.bytes + capacity <= kKeptPerThread) {
    keep(block, capacity);
    return;
  }
  give_back(block);
}

void* resize(void* block, int bytes) {
  if (!block) return allocate(bytes);
  if (bytes <= 0) return nullptr;
  const size_t have = header_of(block);
  const size_t want = rounded(static_cast<size_t>(bytes));
  if (want <= have && have <= kLargestKeptBlock) return block;
  if (have > kLargestKeptBlock && want > kLargestKeptBlock) {
    // Large blocks grow and shrink in place where the system can; a shrunk
    // one gives its tail back.
    void* raw = std::realloc(static_cast<char*>(block) - kHeader, kHeader + want);
    if (!raw) return nullptr;
    *static_cast<uint64_t*>(raw) = want;
    return static_cast<char*>(raw) + kHeader;
  }
  void* moved = allocate(bytes);
  if (!moved) return nullptr;
  std::memcpy(moved, block, have < want ? have : want);
  release(block);
  return moved;
}

int capacity(void* block) { return block ? static_cast<int>(header_of(block)) : 0; }

size_t kept_bytes() { return kept.bytes; }

bool install() {
  static const sqlite3_mem_methods methods = {allocate, release, resize, capacity, round_up, no_start, no_end, nullptr};
  return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
}

}  // namespace nilora::sql::memory
