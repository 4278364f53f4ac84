// Scratch memory of a test and the test-error text.
//
// A test procedure takes its work buffers with testmalloc; every block stays
// listed until freemem releases it or the test's final free_test_memory
// releases all of them, so a procedure that gives up half-way leaks nothing.
#pragma once

#include <cstddef>
#include <string_view>

// Most blocks a test may hold at once.
inline constexpr int kTestMemMax = 20;

// A block of `bytes` from alloc_mem, listed last; nullptr (with a posted
// text) when 20 blocks are listed or the allocation failed.
void* testmalloc(size_t bytes);
// Releases a listed block and closes the gap; -1 when it is not listed.
int freemem(void* block);
// Releases every listed block, newest first, and empties the list.
void free_test_memory();

// Posts "TEST_ERROR ->(name) text", cut to 76 characters with ".." at the
// end when longer. Returns 0.
int test_error(std::string_view name, std::string_view text);
