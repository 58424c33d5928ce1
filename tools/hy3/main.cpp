/*
 * Passes the arguments after the program name to hy3::run and returns its exit code.
 */
#include "tools/hy3/Hy3.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return hy3::run(args, std::cout, std::cerr);
}
