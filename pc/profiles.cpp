#include <cstring>

#include "pc/pc.h"

// name, mode, 1A00h answers, display code, EGA info answers, EGA BH,
// 1C00h answers, 1200h/32h answers, 1003h answers, equipment word
const DisplayProfile kProfileVga = {"vga", 3, true, 0x08, true, 0, true, true, true, 0x0021};
const DisplayProfile kProfileEga = {"ega", 3, false, 0x00, true, 0, false, false, true, 0x0001};
const DisplayProfile kProfileCga = {"cga", 3, false, 0x00, false, 0, false, false, false, 0x0021};
const DisplayProfile kProfileMono = {"mono", 7, false, 0x00, false, 0, false, false, false, 0x0031};

const DisplayProfile* FindProfile(std::string_view name)
{
    for (const DisplayProfile* p : {&kProfileMono, &kProfileCga, &kProfileEga, &kProfileVga})
        if (name == p->name)
            return p;
    return nullptr;
}

void ResetPc(Pc& pc, Host& host, const DisplayProfile& profile, Row rows)
{
    pc.host = &host;
    pc.active = false;
    pc.rows = rows;
    for (std::size_t i = 0; i < pc.video.size(); i += 2) {
        pc.video[i] = ' ';
        pc.video[i + 1] = 0x07;
    }
    pc.bios = BiosState{};
    pc.bios.profile = &profile;
    pc.bios.video_mode = profile.mode;
    pc.bios.cursor_shape = profile.mode == 7 ? 0x0C0D : 0x0607;
    pc.console = ConsoleState{};
    pc.console.win_bottom = rows;
    // ConsoleAttr starts as the attribute under the cursor, blink bit cleared.
    pc.console.attr = static_cast<Attr>(pc.video[1] & 0x7F);
    pc.console.startup_attr = pc.console.attr;
    pc.keys = KeyboardState{};
    pc.dos.io_error = 0;
    pc.scroll_count = 0;
    pc.scrolls_lost = false;
    pc.video_segment = 0xB800;
    pc.retrace_wait = false;
}
