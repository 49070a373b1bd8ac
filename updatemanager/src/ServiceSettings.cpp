#include "updatemanager/ServiceSettings.h"

#include <fstream>

namespace Korvane::UpdateManager {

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

ServiceSettings ReadServiceSettings(const std::string& path)
{
    ServiceSettings settings;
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

} // namespace Korvane::UpdateManager
