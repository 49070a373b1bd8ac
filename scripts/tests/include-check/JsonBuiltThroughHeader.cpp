/*
 * Counts a two-element JSON array, needing the complete json type through this include.
 */
#include "fixture/JsonWhole.h"

int Count()
{
    const nlohmann::json list = nlohmann::json::array({1, 2});
    return static_cast<int>(list.size());
}
