#pragma once

// The temporary file of OUTPUT's replacement is removed on every way out:
// on a normal end and on an error by the replacement itself, and on the
// signals that end a run from outside (SIGINT, SIGQUIT, SIGTERM, SIGHUP) by
// the handlers installed here. SIGXFSZ is ignored from then on, so that a
// file-size limit shows as a failed write.

// Installs the handlers, before OUTPUT is written.
void GuardAgainstEndingSignals();

// Ends the process by sig with its default action.
[[noreturn]] void EndBySignal(int sig);
