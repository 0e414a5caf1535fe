#pragma once
// The allocator SQLite uses in this process. The library as Debian builds it
// has no lookaside memory, so every parse takes each of its many small
// objects from the system allocator and gives it back when the statement is
// done; a schema change parses the whole schema again and frees it again. The
// blocks SQLite frees are kept per thread, by size, for its next requests,
// which is most of what a fresh file's migrations ask for. What a thread
// keeps is bounded, and handed back to the system when the thread ends.

#include <cstddef>

namespace nilora::sql::memory {

// The most one thread keeps for reuse; larger blocks are never kept.
inline constexpr size_t kKeptPerThread = 256 * 1024;
inline constexpr size_t kLargestKeptBlock = 1024;

// Hands SQLite this allocator. It takes only before the library initialises
// (the first open does that); answers whether it took.
bool install();

// The allocator's calls as SQLite makes them (exposed for the tests).
void* allocate(int bytes);
void release(void* block);
void* resize(void* block, int bytes);
// What the block can hold: at least what was asked for.
int capacity(void* block);

// What the calling thread keeps for reuse, in bytes.
size_t kept_bytes();

}  // namespace nilora::sql::memory
