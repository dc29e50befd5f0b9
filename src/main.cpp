// The program's entry: everything happens in run, which ends the process itself.
#include "lib/run.hpp"

int main() {
    velmar::lib::run();
}
