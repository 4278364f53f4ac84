#include "testlib/testmalloc.h"

#include <string>

#include "executive/os_err.h"
#include "executive/os_misc.h"

namespace {
void* g_blocks[kTestMemMax];
int g_count = 0;
}  // namespace

void* testmalloc(size_t bytes) {
    if (g_count >= kTestMemMax) {
        post_error("TEST ERROR->(testmalloc) TOO MANY POINTERS REQUESTED. MAX = " +
                   std::to_string(kTestMemMax));
        return nullptr;
    }
    void* block = alloc_mem(bytes);
    if (!block) {
        post_error("TEST ERROR->(testmalloc) MEMORY ALLOCATION FAILURE.");
        return nullptr;
    }
    g_blocks[g_count++] = block;
    return block;
}

int freemem(void* block) {
    for (int i = g_count - 1; i >= 0; --i) {
        if (g_blocks[i] != block) continue;
        free_mem(block);
        for (int j = i; j + 1 < g_count; ++j) g_blocks[j] = g_blocks[j + 1];
        --g_count;
        return 0;
    }
    post_error("TEST ERROR->(freemem) POINTER NOT IN ALLOCATION LIST");
    return -1;
}

void free_test_memory() {
    while (g_count > 0) free_mem(g_blocks[--g_count]);
}

int test_error(std::string_view name, std::string_view text) {
    std::string msg = "TEST_ERROR ->(";
    msg.append(name).append(") ").append(text);
    if (msg.size() > 76) {
        msg.resize(76);
        msg[74] = '.';
        msg[75] = '.';
    }
    post_error(msg);
    return 0;
}
