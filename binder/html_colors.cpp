#include "binder/html_colors.h"

#include <array>
#include <string_view>

namespace {

// The 16 colours of the PC's colour text modes, in attribute order.
constexpr std::array<std::string_view, 16> kPcPalette = {
    // 0 black  1 blue     2 green    3 cyan     4 red      5 magenta  6 brown    7 light grey
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    // 8 dark grey 9 light blue 10 light green 11 light cyan 12 light red 13 pink 14 yellow 15 white
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

std::string_view Foreground(Attr a) { return kPcPalette[a & 0x0F]; }
std::string_view Background(Attr a) { return kPcPalette[(a >> 4) & 0x0F]; }

void AppendRule(std::string& out, std::string_view selector, Attr a)
{
    out += selector;
    out += "{color:";
    out += Foreground(a);
    out += ";background:";
    out += Background(a);
    out += "}\n";
}

}  // namespace

std::string SchemeCss(const ColorScheme& scheme)
{
    std::string out;
    AppendRule(out, "html", scheme.BodyAttr);
    AppendRule(out, ".hl", scheme.HighlightAttr);
    AppendRule(out, ".bar", scheme.BarAttr);
    return out;
}
