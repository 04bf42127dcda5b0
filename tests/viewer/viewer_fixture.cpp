#include "viewer/viewer_fixture.h"

#include "pc/toolkit.h"

RunResult ViewerFixture::Run(std::vector<std::string> args)
{
    pc().dos.args = std::move(args);
    return RunProgram(pc(), [&] {
        InitScreen(pc());
        RunViewer(*v);
    });
}
