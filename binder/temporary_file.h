#pragma once

// The one temporary program a run may leave behind, and the temporary file of
// OUTPUT's replacement, removed on every way out: a normal end, an error, and
// the signals that end a run from outside (SIGINT, SIGQUIT, SIGTERM, SIGHUP).
// SIGXFSZ is ignored while they are guarded, so that a file-size limit shows
// as a failed write.

#include <sys/types.h>

// Remembers path (copied) and installs the handlers. A second call replaces
// the path.
void GuardTemporaryFile(const char* path);

// Removes the guarded file, if any, and forgets it.
void RemoveTemporaryFile();

// Installs the handlers without a file to guard, before OUTPUT is written:
// they also remove the temporary file of a replacement under way.
void GuardAgainstEndingSignals();

// Holds off every signal until ReleaseSignals, around the steps that a
// handler must not come between: creating the file and guarding it.
void HoldSignals();
void ReleaseSignals();

// While a child runs the bound program: SIGINT and SIGQUIT are ignored, as
// the child has them; SIGTERM and SIGHUP are passed on to it. 0 ends that.
void SetGuardedChild(pid_t child);

// The signal passed on to the child, or 0. The caller removes the file and
// then dies of it with EndBySignal.
int ForwardedSignal();

// Ends the process by sig with its default action.
[[noreturn]] void EndBySignal(int sig);
