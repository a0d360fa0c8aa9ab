// Process entry of a stand-alone executable: hands over to the stand-alone entry.
#include "runtime/standalone.h"

int main() { kxWinMain(); }
