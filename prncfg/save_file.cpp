#include <cstddef>
#include <string_view>

#include "prncfg/prncfg.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/files/replace_file.h"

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

// A new vantor.prn gets the mode files are created with. A directory closed
// to the user still lets a file there that the user may write be written in
// place.
constexpr ReplaceRules kPrinterFileRules = {.new_mode = 0666, .in_place_fallback = true};

// Writes the file; the message for a failure, or nullptr.
const char* WriteReplacement(Pc& pc, FileReplacement& r, std::string_view name,
                             const PrinterCodeTable& codes)
{
    if (!FindReplaceTarget(r, name) || !CreateReplacement(r, kPrinterFileRules))
        return "Cannot create file";
    if (!WritePrinterLines(pc, r.file, codes))
        return "Out of disk space";
    // The last lines reach the disk only now, and are synced before the
    // rename, so that a crash leaves the old file or the whole new one.
    FlushFile(pc, r.file);
    if (LastIoError(pc) != 0 || !SyncReplacement(r, kPrinterFileRules))
        return "Out of disk space";
    if (!RenameReplacement(r))
        return "Cannot create file";
    if (!SyncReplacedDirectory(r))
        return "Out of disk space";
    return nullptr;
}

}  // namespace

// The new file is written under a name of its own and replaces vantor.prn
// only once all of it is on the disk, so a failed save or a crash leaves the
// earlier configuration as it was and never a partial file; only a file
// written in place, in a directory closed to the user, is lost to a failure.
void SavePrinterFile(PrinterConfig& c)
{
    Pc& pc = *c.pc;
    // The file would land in the current directory, which is not where the
    // product is.
    if (c.ProductDirTooLong) {
        ConsoleOutLine(pc, "Cannot create file: the product directory's path is too long (nothing written)");
        return;
    }
    FileReplacement r;
    const char* failure = WriteReplacement(pc, r, c.PrinterFile.name.View(), c.PrinterCodes);
    EndReplace(r);
    if (r.failed_step == ReplaceStep::kNotRegular || r.failed_step == ReplaceStep::kForeignLink) {
        ConsoleOut(pc, c.PrinterFile.name.View());
        ConsoleOut(pc, " ");
        ConsoleOutLine(pc, RefusalText(r));
        return;
    }
    if (failure != nullptr) {
        ConsoleOutLine(pc, failure);
        return;
    }
    ConsoleOutLine(pc);
    ConsoleOutLine(pc, "    Done!");
    ConsoleOutLine(pc);
}
