/*
 * Sets the arguments, then runs screen start-up and the viewer as one program.
 */
#include "viewer/viewer_fixture.h"

#include "pc/dos.h"
#include "pc/toolkit.h"

RunResult ViewerFixture::Run(std::vector<std::string> args)
{
    SetArgs(pc(), args);
    return RunProgram(pc(), [&] {
        InitScreen(pc());
        RunViewer(*v);
    });
}
