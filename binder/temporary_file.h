#pragma once

// The one temporary program a run may leave behind, removed on every way
// out: a normal end, an error, and the signals that end a run from outside
// (SIGINT, SIGQUIT, SIGTERM, SIGHUP). SIGXFSZ is ignored while it is
// guarded, so that a file-size limit shows as a failed write.

#include <sys/types.h>

// Remembers path (copied) and installs the handlers. A second call replaces
// the path.
void GuardTemporaryFile(const char* path);

// Removes the guarded file, if any, and forgets it.
void RemoveTemporaryFile();

// Holds off every signal until ReleaseSignals, around the steps that a
// handler must not come between: creating the file and guarding it, and
// renaming it and forgetting it.
void HoldSignals();
void ReleaseSignals();

// Forgets the guarded file without removing it: it has become the output.
void ForgetTemporaryFile();

// While a child runs the bound program: SIGINT and SIGQUIT are ignored, as
// the child has them; SIGTERM and SIGHUP are passed on to it. 0 ends that.
void SetGuardedChild(pid_t child);

// The signal passed on to the child, or 0. The caller removes the file and
// then dies of it with EndBySignal.
int ForwardedSignal();

// Ends the process by sig with its default action.
[[noreturn]] void EndBySignal(int sig);
