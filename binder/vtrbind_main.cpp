#include <iostream>
#include <string>
#include <vector>

#include "binder/program_run.h"
#include "binder/vtrbind_cli.h"
#include "host/term/child_terminal.h"

int main(int argc, char** argv)
{
    // A viewer killed while it shows a document cannot give the terminal back.
    SetTerminalKeeper({NoteTerminalForChild, RestoreTerminalAfterChild});
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunVtrbind(args, std::cout, std::cerr);
}
