/*
 * Builds HeadlessPc machines from DisplayProfile values and checks how the adapter kind, the
 * colour and EGA/VGA flags, the video segment and the retrace wait follow from what each profile
 * answers. Profile gives a baseline with the given mode and its boolean fields false, so each test
 * sets only the fields it exercises and sees which answer decides.
 */
#include <gtest/gtest.h>

#include "pc/bios.h"
#include "host/headless.h"
#include "pc/toolkit.h"

namespace {

DisplayProfile Profile(std::uint8_t mode)
{
    return DisplayProfile{"test", mode, false, 0, false, 0, false, false, false, 0x0021};
}

TEST(DetectAdapter, DisplayCombinationCodes)
{
    struct Case {
        std::uint8_t code;
        AdapterKind want;
    };
    // Display combination codes map to kinds; both 0x0A and 0x0C give MCGA colour, and 0xFF gives
    // CGA colour.
    for (Case c : {Case{0x00, kNoDisplay}, Case{0x01, kMdaMono}, Case{0x02, kCgaColor},
                   Case{0x04, kEgaColor}, Case{0x05, kEgaMono}, Case{0x07, kVgaMono},
                   Case{0x08, kVgaColor}, Case{0x0A, kMcgaColor}, Case{0x0B, kMcgaMono},
                   Case{0x0C, kMcgaColor}, Case{0xFF, kCgaColor}}) {
        DisplayProfile p = Profile(3);
        p.has_display_combination = true;
        p.display_code = c.code;
        HeadlessPc m(p);
        EXPECT_EQ(DetectAdapter(m.pc), c.want) << "display code " << int(c.code);
    }
}

TEST(DetectAdapter, EgaInformationAndEquipmentList)
{
    // Without a display combination answer, the EGA information call decides: ega_bh of 1 gives
    // EGA mono. Without that too, bits 4-5 of the equipment word decide: 11b gives MDA, 10b gives
    // CGA.
    DisplayProfile ega_mono = Profile(3);
    ega_mono.has_ega_info = true;
    ega_mono.ega_bh = 1;
    HeadlessPc a(ega_mono);
    EXPECT_EQ(DetectAdapter(a.pc), kEgaMono);

    DisplayProfile mda = Profile(7);
    mda.equipment = 0x0031;  // bits 4-5 = 11b: 80x25 monochrome
    HeadlessPc b(mda);
    EXPECT_EQ(DetectAdapter(b.pc), kMdaMono);

    DisplayProfile cga = Profile(3);
    cga.equipment = 0x0021;  // bits 4-5 = 10b
    HeadlessPc c(cga);
    EXPECT_EQ(DetectAdapter(c.pc), kCgaColor);
}

TEST(IsColorDisplay, MonochromeKindsAndModeTwo)
{
    for (std::uint8_t code : {0x01, 0x05, 0x07, 0x0B}) {  // kinds 1, 5, 7, 3
        DisplayProfile p = Profile(3);
        p.has_display_combination = true;
        p.display_code = code;
        HeadlessPc m(p);
        EXPECT_FALSE(IsColorDisplay(m.pc)) << int(code);
    }
    // A colour VGA in mode 2 is still reported as not colour, so the current mode counts as well
    // as the adapter kind.
    DisplayProfile vga_mode2 = kProfileVga;
    vga_mode2.mode = 2;
    HeadlessPc m2(vga_mode2);
    EXPECT_FALSE(IsColorDisplay(m2.pc));

    DisplayProfile none = Profile(3);
    none.has_display_combination = true;
    none.display_code = 0x00;  // kind 0 counts as colour
    HeadlessPc m0(none);
    EXPECT_TRUE(IsColorDisplay(m0.pc));
}

TEST(IsEgaVga, AnyOfTheThreeProbes)
{
    DisplayProfile p = Profile(3);
    HeadlessPc none(p);
    EXPECT_FALSE(IsEgaVga(none.pc));
    DisplayProfile a = p;
    a.has_state_size = true;
    HeadlessPc ma(a);
    EXPECT_TRUE(IsEgaVga(ma.pc));
    DisplayProfile b = p;
    b.has_video_addressing = true;
    HeadlessPc mb(b);
    EXPECT_TRUE(IsEgaVga(mb.pc));
    DisplayProfile c = p;
    c.has_ega_info = true;
    HeadlessPc mc(c);
    EXPECT_TRUE(IsEgaVga(mc.pc));
}

TEST(InitScreen, SegmentAndRetraceWait)
{
    // A monochrome mode uses segment 0xB000 even on a VGA; colour modes use 0xB800, and of these
    // three profiles only the CGA waits for retrace.
    DisplayProfile mono_with_vga = kProfileVga;
    mono_with_vga.mode = 7;
    HeadlessPc m7(mono_with_vga);
    InitScreen(m7.pc);
    EXPECT_EQ(m7.pc.video_segment, 0xB000);
    EXPECT_FALSE(m7.pc.retrace_wait);

    HeadlessPc vga(kProfileVga);
    InitScreen(vga.pc);
    EXPECT_EQ(vga.pc.video_segment, 0xB800);
    EXPECT_FALSE(vga.pc.retrace_wait);

    HeadlessPc cga(kProfileCga);
    InitScreen(cga.pc);
    EXPECT_EQ(cga.pc.video_segment, 0xB800);
    EXPECT_TRUE(cga.pc.retrace_wait);
    // The synchronised store still ends and stores.
    WriteAt(cga.pc, 1, 1, 0x1E, "snow");
    EXPECT_EQ(RowText(cga.pc, 1).substr(0, 4), "snow");
}

TEST(Profiles, ClassesTheViewerDerives)
{
    struct Case {
        const DisplayProfile* p;
        bool colour, ega_vga;
        AdapterKind kind;
    };
    for (Case c : {Case{&kProfileVga, true, true, kVgaColor}, Case{&kProfileEga, true, true, kEgaColor},
                   Case{&kProfileCga, true, false, kCgaColor},
                   Case{&kProfileMono, false, false, kMdaMono}}) {
        HeadlessPc m(*c.p);
        EXPECT_EQ(IsColorDisplay(m.pc), c.colour) << c.p->name;
        EXPECT_EQ(IsEgaVga(m.pc), c.ega_vga) << c.p->name;
        EXPECT_EQ(DetectAdapter(m.pc), c.kind) << c.p->name;
    }
    // Lookup by name returns the address of the shared profile, and an unknown name gives nullptr.
    EXPECT_EQ(FindProfile("ega"), &kProfileEga);
    EXPECT_EQ(FindProfile("herc"), nullptr);
}

TEST(Bios, MissingFunctionsLeaveRegistersAlone)
{
    HeadlessPc m(kProfileCga);
    RegisterSet r;
    r.ax = 0x1A00;
    r.bx = 0x1234;
    r.cx = 0xFFFF;
    // The CGA profile does not answer function 0x1A00, so AX and BX come back as they went in;
    // function 0x1003 leaves blink on.
    CallInterrupt(m.pc, 0x10, r);
    EXPECT_EQ(r.ax, 0x1A00);
    EXPECT_EQ(r.bx, 0x1234);
    r.ax = 0x1003;
    r.bx = 0;
    CallInterrupt(m.pc, 0x10, r);
    EXPECT_TRUE(m.pc.bios.blink);  // a CGA has no blink switch in its BIOS
}

}  // namespace
