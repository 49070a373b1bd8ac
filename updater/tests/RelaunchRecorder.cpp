// Stands for the product the updater starts again: writes its arguments
// (the program's own first), one a line, to the file named by
// QV_RELAUNCH_RECORD.
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    const char* path = std::getenv("QV_RELAUNCH_RECORD");
    if (path == nullptr)
        return 2;
    std::ofstream out(path);
    for (int i = 0; i < argc; ++i)
        out << argv[i] << "\n";
    return 0;
}
