/* A library for the loader's tests: two functions to find, opened by path. */
int kx_fixture_answer(void) { return 42; }
int kx_fixture_double(int v) { return 2 * v; }
