#pragma once

// The headings of a Markdown document and the menus made of them: the
// contents page lists the top-level sections, every section with
// subsections opens with a menu of them, and no menu page holds more than
// nine choices. A heading's number is the digits a reader presses from the
// contents page to reach it.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "binder/markdown_layout.h"

struct OutlineHeading {
    unsigned level = 1;
    std::string text;        // code page 437, for menus and the title
    std::string slug;        // what a link names it by: "#slug"
    int parent = -1;         // the heading whose menu lists it; -1: the contents
    std::vector<int> children;
    std::vector<int> menu;   // the children on its menu's first page
    std::string number;      // "2.3"; empty for headings in no menu
    bool is_title = false;   // the one level-1 heading, shown on the contents page
    int continued = -1;      // the page that continues its menu
};

// A menu page that continues a menu of more than nine choices.
struct ContinuedMenu {
    std::string title;
    std::vector<int> entries;
    int next = -1;
};

struct Outline {
    std::vector<OutlineHeading> headings;
    int title = -1;
    std::vector<int> roots;        // the contents' entries
    std::vector<int> roots_menu;   // those on the contents page itself
    int roots_continued = -1;
    std::vector<ContinuedMenu> continued;
    std::unordered_map<std::string, int> anchors;  // slug -> heading
    // More headings than a document has lines: the reading stopped, as such
    // a document cannot be bound.
    bool too_many = false;
};

// Menus hold levels 1 to 3; deeper headings only stand out in the text.
constexpr unsigned kMenuLevels = 3;

// Reads the headings of the Markdown text (the part after any front matter).
Outline BuildOutline(std::string_view markdown);

// Labels of the markup lines that menus lead to.
std::string HeadingLabel(int heading);
std::string ContinuedLabel(int page);
constexpr std::string_view kContentsLabel = "contents";

// The heading a link to "#anchor" names, or -1.
int FindAnchor(const Outline& o, std::string_view href);

// The number under which a link to heading h names its section: its own, or
// that of the nearest heading above it that has one; empty for the contents.
std::string SectionNumber(const Outline& o, int h);

// Writes the first page of a menu: entries (at most nine with the choice
// that leads to continued, when it is not -1).
void WriteMenu(BlockWriter& w, const Outline& o, const std::vector<int>& entries, int continued,
               std::size_t source);

// Writes the pages that continue long menus, each under its own title.
void WriteContinuedMenus(BlockWriter& w, const Outline& o);
