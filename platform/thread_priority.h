#pragma once

namespace kyt {

// Gives the calling thread the scheduler's background share, so that long writes on a worker
// leave the GUI thread its time slices on a busy machine. Failure (a policy that forbids it)
// changes nothing and is not an error: the work only runs at the usual priority.
void LowerThreadPriority();

// The calling thread's nice value (higher runs less).
int ThreadNiceness();

} // namespace kyt
