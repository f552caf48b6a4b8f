// How a program ends when memory runs out: one line on standard error,
// "memory allocation of N bytes failed", and the program's failure status,
// with no unwinding, no abort and so no core dump. Every `new` of a program
// that links this library ends this way when the system refuses the memory
// (the global operator new is replaced here); storage that maps or allocates
// its memory by other means reports through `allocation_failed` as well.
//
// The non-throwing forms of `new` still return a null pointer: their callers
// (such as a sort's temporary buffer) have a way on without the memory.
#pragma once

#include <cstdint>

namespace dla::memory {

// The exit status of a process whose allocation failed; 1 until the program
// sets its own. Each program's main sets it before doing anything else.
void set_failure_status(int status) noexcept;

// Writes "memory allocation of <bytes> bytes failed" and a line feed to
// standard error and ends the process with the failure status. Allocates
// nothing, so it is safe to call when nothing more can be had.
[[noreturn]] void allocation_failed(std::uint64_t bytes) noexcept;

}  // namespace dla::memory
