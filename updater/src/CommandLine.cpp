#include "CommandLine.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

std::string UsageText() { return std::string(kUsageLine) + "\n" + kExampleLine + "\n"; }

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
