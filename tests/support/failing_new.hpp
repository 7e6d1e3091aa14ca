// Test support: the program's operator new, replaced in the test program
// that links failing_new.cpp, fails when told to, so that every failure path
// of an object's allocations can be taken in turn.
#pragma once

namespace test_support {

// The allocation after `allocations` more succeed throws std::bad_alloc,
// once; -1: none fails.
void fail_operator_new_after(long allocations);

}  // namespace test_support
