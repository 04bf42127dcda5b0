#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
    const std::string text = DocumentAsPlainText(g_document_image, LocaleIsUtf8());
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vtrman: cannot write the document: %s\n", std::strerror(errno));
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
        const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
        if (ColorNumberRefused(ArgWordCount(args), ArgWord(args, 1).View())) {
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
