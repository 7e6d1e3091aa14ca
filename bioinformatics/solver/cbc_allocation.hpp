// What happens when CBC's C-style code cannot get memory (cbc_allocation.cpp).
#pragma once

namespace mip {

// The descriptor that receives the "ERROR: out of memory" line when such an
// allocation fails: standard output (1) unless set otherwise. The solve
// points descriptor 1 at standard error for CBC's log and sets here where
// the program's own standard output went meanwhile.
void set_out_of_memory_descriptor(int fd);

}  // namespace mip
