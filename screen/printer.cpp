#include <fcntl.h>

#include "screen/bios.h"
#include "screen/printer.h"

std::uint8_t PrinterStatus(Pc&)
{
    return kPrinterTimeout | kPrinterIoError;
}

int OpenPrinter(Pc& pc)
{
    return open(pc.dos.printer_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}
