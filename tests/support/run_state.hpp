// The global state of a run, put back to what it is before main, so that one
// process (a test program, a benchmark, a fuzzer) can run the stages again
// and again. Called after a run too, so that what the run allocated is freed
// within it and a fuzzer's leak check sees no growth.
#pragma once

void reset_run_state();
