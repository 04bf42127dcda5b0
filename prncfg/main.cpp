#include "prncfg/prncfg.h"
#include "host/term/terminal.h"
#include "pc/toolkit.h"

int main(int argc, char** argv)
{
    TerminalOptions options;
    // The last screen, with its "Done!" or its error, stays in the terminal.
    options.alternate_screen = false;
    return RunOnTerminal(argc, argv, options, [](Pc& pc) {
        InitScreen(pc);
        RunPrinterConfig(pc);
    });
}
