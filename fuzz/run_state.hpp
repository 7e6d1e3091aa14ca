// The global state of a run, put back to what it is before main, so that
// one fuzzing process can run input after input. Called after a run too, so
// that what the run allocated is freed within it and libFuzzer's leak check
// sees no growth.
#pragma once

void reset_run_state();
