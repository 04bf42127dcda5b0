#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "binder/document_source.h"

// Build-time tool: turns a document written in the source notation into the
// bytes that vtrbind binds. Usage: vtrdoc SOURCE OUTPUT
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: vtrdoc SOURCE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream source;
    source << in.rdbuf();
    if (!in) {
        std::cerr << "vtrdoc: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::string document, error;
    if (!ExpandDocumentSource(source.str(), document, error)) {
        std::cerr << argv[1] << ": " << error << '\n';
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << document;
    out.close();
    if (!out) {
        std::cerr << "vtrdoc: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
