/*
 * Applies the heap policy before start-up begins, then returns Main's result.
 */
#include "common/HeapPolicy.h"
#include "shell/Startup.h"

int main(int argc, char* argv[]) {
    HeapPolicy::Apply();
    return Main(argc, argv);
}
