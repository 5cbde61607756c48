// The compiler's runtime keeps its state for a thread through winpthreads, which gives back neither its TLS slot nor
// its handles when a library is unloaded. A process has only 1088 slots, so the linker sends those few calls here.
#pragma once

namespace tarsk {

// For the end of a thread, and for the thread that unloads the library.
void FreeRuntimeTlsOfThread() noexcept;

}  // namespace tarsk
