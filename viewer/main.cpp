#include <cstdio>

#include "screen/term/terminal.h"
#include "screen/toolkit.h"
#include "viewer/viewer.h"

int main(int argc, char** argv)
{
    // A damaged record is refused before the terminal is touched.
    const ShortString problem = CheckDocumentImage(g_document_image);
    if (!problem.Empty()) {
        std::fprintf(stderr, "vtrman: %.*s\n", static_cast<int>(problem.Size()),
                     problem.View().data());
        return 1;
    }
    TerminalOptions options;
    options.alternate_screen = true;
    return RunOnTerminal(argc, argv, options, [](Pc& pc) {
        static Viewer viewer;
        viewer.pc = &pc;
        viewer.doc = &g_document_image;
        viewer.flags = &g_document_flags;
        InitScreen(pc);
        RunViewer(viewer);
    });
}
