// The framework's `main`: a sketch defines only its callbacks and links this
// (library `velumo_main`). It is kept out of the framework library so that
// programs with a `main` of their own link with the framework unchanged.
#include "velumo/runtime/Lifecycle.h"

int main(int argc, char** argv) {
    return velumo::run_sketch(argc, argv);
}
