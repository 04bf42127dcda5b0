/*
 * Runs the configuration steps in order on one PrinterConfig, then ends with status 0.
 */
#include "prncfg/prncfg.h"
#include "pc/dos.h"

void RunPrinterConfig(Pc& pc)
{
    PrinterConfig c;
    c.pc = &pc;
    FindProductDir(c);
    DrawMenuScreen(c);
    ChoosePrinterType(c);
    AskToSave(c);
    SavePrinterFile(c);
    EndProgram(pc, 0);
}
