// Compiles nothing of its own: the program only carries a precompiled header that other
// programs of the build reuse (cmake/Precompiled.cmake).
int main()
{
    return 0;
}
