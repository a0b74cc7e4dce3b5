#include "testmain.h"

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Filled by static initialisers, before main: a function-local map is made on first use.
std::map<std::string, TestMain::Run> &tests()
{
    static std::map<std::string, TestMain::Run> all;
    return all;
}

std::string nameOf(const char *file)
{
    return QFileInfo(QString::fromLocal8Bit(file)).completeBaseName().toStdString();
}

} // namespace

bool TestMain::add(const char *file, Run run)
{
    if (!tests().emplace(nameOf(file), run).second) {
        std::fprintf(stderr, "two tests are named %s\n", nameOf(file).c_str());
        std::abort();
    }
    return true;
}

void TestMain::nameApplication(const char *file)
{
    QCoreApplication::setApplicationName(QString::fromStdString(nameOf(file)));
}

int main(int argc, char *argv[])
{
    const auto found = argc > 1 ? tests().find(argv[1]) : tests().end();
    if (found == tests().end()) {
        std::fprintf(stderr, "usage: %s <test> [QtTest arguments]; its tests:\n", argv[0]);
        for (const auto &[name, run] : tests())
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // The test sees the program's name and its own arguments, as in a program of its own.
    std::vector<char *> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    arguments.push_back(nullptr);
    return found->second(argc - 1, arguments.data());
}
