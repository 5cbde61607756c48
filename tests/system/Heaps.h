// All heaps of this process: the system's, and the one that new and malloc use.
#pragma once

#include <cstddef>

namespace tarsk::test {

// Whether blocks have guarded tails and are filled when freed, as under Wine with WINEDEBUG=warn+heap.
bool AreHeapChecksOn();

// Wine looks at a block only when it is asked to, so damage goes unseen once the block is freed. This has each block
// checked when the library frees it, and again after it has been held back for a while. Damage raises
// STATUS_HEAP_CORRUPTION. It lasts until the library is unloaded.
void CheckFreesOf(const wchar_t* library);

// False when something has been written behind a block that is in use, or into one that is free.
bool AreHeapsSound();

struct HeapUse {
    ptrdiff_t blocks = 0;
    ptrdiff_t bytes = 0;
};
HeapUse MeasureHeaps();

}  // namespace tarsk::test
