#pragma once

// Running the program that --view binds, as system(3) runs a command.

#include <string>
#include <vector>

// Runs the guarded temporary program at path with args and waits for it;
// removes the file however the wait ends. Returns the program's exit status
// (128 + N when signal N ended it), or -1 with error when it could not be
// started. A SIGTERM or SIGHUP sent to vtrbind meanwhile is passed on, and
// vtrbind then ends by it once the file is gone.
int RunTemporaryProgram(const std::string& path, const std::vector<std::string>& args,
                        std::string& error);
