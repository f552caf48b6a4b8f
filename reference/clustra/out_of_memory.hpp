// How clustra ends when memory runs out: one line on standard error,
// "memory allocation of N bytes failed", and exit status 1, with no unwinding,
// no abort and so no core dump. Every `new` ends this way when the system
// refuses the memory (the global operator new is replaced in
// out_of_memory.cpp); the occupancy grids, which map their memory themselves,
// report through outOfMemory as well. The non-throwing forms of `new` still
// return a null pointer.
//
// clustra keeps this apart from the toolkit's libraries on purpose (see
// README.md): it is the same report, written here a second time.
#pragma once

#include <cstdint>

namespace clustra {

// clustra's status for every failure.
inline constexpr int outOfMemoryStatus = 1;

// Writes "memory allocation of <bytes> bytes failed" and a line feed to
// standard error and ends the process with status 1. Allocates nothing, so it
// is safe to call when nothing more can be had.
[[noreturn]] void outOfMemory(std::uint64_t bytes) noexcept;

}  // namespace clustra
