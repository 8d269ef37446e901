#include <cstdio>

int main() {
    std::puts("KORVAN QLX K35: the window and the engine are not assembled yet.");
    return 0;
}
