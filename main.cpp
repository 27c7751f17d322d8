// Program entry: start-up sequence and main loop (being written).
#include "common.h"
int main(int, char **) { return 0; }
