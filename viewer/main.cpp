#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "pc/dos.h"
#include "host/term/terminal.h"
#include "pc/toolkit.h"
#include "viewer/plain_text.h"
#include "viewer/startup.h"
#include "viewer/viewer.h"

// Writes the document to standard output as plain text, as a pager does when
// its output is piped; status 1 only when it cannot be written.
static int WriteDocumentAsText()
{
    // The first failed write's error; later ones are not tried.
    static int write_error = 0;
    static ByteBuffer<16384> text;
    text.SetSpill(
        [](void*, std::string_view bytes) {
            if (write_error == 0 && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
                write_error = errno != 0 ? errno : EIO;
        },
        nullptr);
    AppendDocumentAsPlainText(text, g_document_image, LocaleIsUtf8());
    text.SpillAll();
    if (write_error == 0 && std::fflush(stdout) != 0)
        write_error = errno;
    if (write_error != 0) {
        std::fprintf(stderr, "vtrman: cannot write the document: %s\n", std::strerror(write_error));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    // A damaged record is refused before the terminal is touched.
    const ShortString problem = CheckDocumentImage(g_document_image);
    if (!problem.Empty()) {
        std::fprintf(stderr, "vtrman: %.*s\n", static_cast<int>(problem.Size()),
                     problem.View().data());
        return 1;
    }
    if (!StandardOutputIsTerminal()) {
        // The colour number is checked as on a terminal, so a bad one says
        // so instead of the document coming out.
        PathText command_line;
        for (char* arg : std::span<char* const>(argv + std::min(argc, 1), argv + argc)) {
            if (!command_line.Empty())
                command_line += ' ';
            command_line += arg;
        }
        if (ColorNumberRefused(ArgWordCount(command_line.View()), ArgWord(command_line.View(), 1).View())) {
            std::fwrite(kValidColoursText.data(), 1, kValidColoursText.size(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        return WriteDocumentAsText();
    }
    TerminalOptions options;
    options.alternate_screen = true;
    return RunOnTerminal(argc, argv, options, [](Pc& pc) {
        Viewer viewer;
        viewer.pc = &pc;
        viewer.doc = &g_document_image;
        viewer.flags = &g_document_flags;
        InitScreen(pc);
        RunViewer(viewer);
    });
}
