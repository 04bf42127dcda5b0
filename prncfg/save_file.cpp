#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "prncfg/prncfg.h"
#include "screen/console.h"
#include "screen/dos.h"

namespace {

// Writes the thirty lines; false as soon as the stream reports an error.
bool WritePrinterLines(Pc& pc, TextFile& f, const PrinterCodeTable& codes)
{
    for (std::size_t i = 0; i < kCodeCount; ++i) {
        WriteText(pc, f, CodeNames[i]);
        WriteChar(pc, f, ':');
        WriteText(pc, f, codes[i].View());
        WriteLineEnd(pc, f);
        if (LastIoError(pc) != 0)
            return false;
    }
    return true;
}

// Throws the unfinished file away; its errors no longer matter.
void DiscardFile(Pc& pc, TextFile& f)
{
    CloseFile(pc, f);
    LastIoError(pc);
    DeleteFile(pc, f);
    LastIoError(pc);
}

// The name as the C library wants it, ended by a zero byte.
std::array<char, 256> CName(const ShortString& name)
{
    std::array<char, 256> z{};
    for (std::size_t i = 0; i < name.Size(); ++i)
        z[i] = name[i];
    return z;
}

}  // namespace

// As long as "vantor.prn", which is as long as "vantor.exe": wherever the
// program file was found, both names fit a name string. The process number
// keeps two runs in one directory apart.
ShortString TempFileName(std::string_view productDir)
{
    constexpr char kHex[] = "0123456789abcdef";
    auto pid = static_cast<std::uint32_t>(getpid());
    ShortString name(productDir);
    name.Append(".vtr");
    for (int shift = 20; shift >= 0; shift -= 4)
        name.Append(kHex[(pid >> shift) & 0xF]);
    return name;
}

// The new file is written under a name of its own and replaces vantor.prn
// only once all of it is written and closed, so a failed save leaves the
// earlier configuration as it was and never a partial file.
void SavePrinterFile(PrinterConfig& c)
{
    Pc& pc = *c.pc;
    TextFile temp;
    BindFile(temp, TempFileName(c.ProductDir.View()).View());
    OpenWrite(pc, temp);
    if (LastIoError(pc) != 0) {
        ConsoleOutLine(pc, "Cannot create file");
        return;
    }
    bool written = WritePrinterLines(pc, temp, c.PrinterCodes);
    if (written) {
        // The last lines reach the disk only now.
        CloseFile(pc, temp);
        written = LastIoError(pc) == 0;
    }
    if (!written) {
        DiscardFile(pc, temp);
        ConsoleOutLine(pc, "Out of disk space");
        return;
    }
    if (std::rename(CName(temp.name).data(), CName(c.PrinterFile.name).data()) != 0) {
        DeleteFile(pc, temp);
        LastIoError(pc);
        ConsoleOutLine(pc, "Cannot create file");
        return;
    }
    ConsoleOutLine(pc);
    ConsoleOutLine(pc, "    Done!");
    ConsoleOutLine(pc);
}
