// Daemon entry point; the REST front end is not built yet.
#include <cstdio>

int main()
{
    std::fprintf(stderr, "KrbnFcVexaDaemon: the REST front end is not available in this build\n");
    return 1;
}
