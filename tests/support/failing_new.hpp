// Test support: the program's operator new, replaced in the test program
// that links failing_new.cpp, fails when told to, so that every failure path
// of an object's allocations can be taken in turn.
#pragma once

namespace test_support {

// The allocation after `allocations` more succeed fails once, as if the
// heap had nothing to give: the new-handler runs and the request is made
// again, or without a handler it throws std::bad_alloc. -1: none fails.
void fail_operator_new_after(long allocations);

}  // namespace test_support
