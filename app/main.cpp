#include <cstdio>

// Start-up is being built; until then the program only says what it is.
int main(int argc, char** argv) {
    (void)argc;
    std::printf("usage: %s [options]\n"
                "Quavix: plays the 1992 DOS game from your own copy of its files.\n",
                argv[0]);
    return 0;
}
