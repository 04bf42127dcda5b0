#include <cstdlib>

#include "pc/dos.h"
#include "pc/printer/print_job.h"

void FinishRun(Pc& pc)
{
    if (pc.active)
        Present(pc);
    pc.host->Release(pc);
}

void LeaveRun(Pc& pc, const RunResult& result)
{
    if (!pc.run_end.marked)
        std::abort();
    pc.run_end.result = result;
    std::longjmp(pc.run_end.jump, 1);
}

void EndProgram(Pc& pc, int code)
{
    // A print command dies with the program: on Ctrl-C while it runs.
    EndPrintCommand();
    pc.host->End(pc, code);
    // End never returns; the call through the table does not say so.
    std::abort();
}
