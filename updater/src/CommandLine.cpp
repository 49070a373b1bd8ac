#include "CommandLine.h"

#include <unistd.h>

#include <fstream>

namespace Korvane::Updater {

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    enum class State { Option, Value, Relaunch };
    CommandLine cl;
    State state = State::Option;
    std::string* target = nullptr;
    for (const auto& a : args)
    {
        switch (state)
        {
        case State::Option:
            if (a == "--product-sku")
                target = &cl.sku;
            else if (a == "--server")
                target = &cl.server;
            else if (a == "--affinity")
                target = &cl.affinity;
            else if (a == "--")
            {
                state = State::Relaunch;
                break;
            }
            else
                break;
            state = State::Value;
            break;
        case State::Value:
            *target = a;
            state = State::Option;
            break;
        case State::Relaunch:
            cl.relaunch.push_back(a);
            break;
        }
    }
    cl.ok = state != State::Value && !cl.sku.empty();
    return cl;
}

std::string QuotedForLog(const std::vector<std::string>& args)
{
    std::string s;
    for (const auto& a : args)
    {
        std::string q = a;
        if (q.empty() || q.front() != '"')
            q.insert(q.begin(), '"');
        if (q.size() < 2 || q.back() != '"')
            q += '"';
        s += (s.empty() ? "" : " ") + q;
    }
    return s;
}

std::vector<std::string> FinalRelaunch(const std::vector<std::string>& relaunch, bool updateSucceeded)
{
    std::vector<std::string> out = relaunch;
    if (!updateSucceeded && !out.empty())
        out.emplace_back(kDisableAutoUpdateArgument);
    return out;
}

namespace {
std::string Trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
} // namespace

Settings ReadSettings(const std::string& path)
{
    Settings settings;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        line = Trimmed(line);
        if (line.empty() || line.front() == '#')
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = Trimmed(line.substr(0, eq));
        const std::string value = Trimmed(line.substr(eq + 1));
        if (name == "service_address")
            settings.serviceAddress = value;
        else if (name == "affinity_parameter" && !value.empty())
            settings.affinityParameter = value;
        else if (name == "ca_file")
            settings.caFile = value;
    }
    return settings;
}

std::string ProgramFolder()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string p(buf, static_cast<std::size_t>(n));
    const auto slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

} // namespace Korvane::Updater
