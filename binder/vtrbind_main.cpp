#include <iostream>
#include <string>
#include <vector>

#include "binder/vtrbind_cli.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunVtrbind(args, std::cout, std::cerr);
}
